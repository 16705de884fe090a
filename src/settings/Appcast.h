#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QUrl>
#include <optional>

// One release in the update feed.
struct AppcastItem {
    QString title;
    // The release page (https).
    QUrl link;
    // Release notes, shown as plain text.
    QString notes;
    qint64 build = 0;
    QString shortVersion;

    bool operator==(const AppcastItem&) const = default;
};
Q_DECLARE_METATYPE(AppcastItem)

// The update feed: RSS 2.0, one <item> per release, with <version> (the integer build number)
// and <shortVersion> in the namespace "urn:orvinta:appcast:1". The feed carries a detached
// Ed25519 signature over its exact bytes; nothing in it is believed before that is checked.
namespace Appcast {

inline constexpr char kNamespace[] = "urn:orvinta:appcast:1";

// The releases in feed order; nothing for malformed XML or a document that is not an RSS feed.
// Items without a whole number build or an https release page are left out.
std::optional<QList<AppcastItem>> parse(const QByteArray& feed);
// Whether signatureBase64 (standard base64, surrounding white space allowed) is a valid
// Ed25519 signature of feed under the PEM public key.
bool verify(const QByteArray& feed, const QByteArray& signatureBase64, const QByteArray& publicKeyPem);
// The release with the greatest build number above currentBuild; nothing when none is newer.
std::optional<AppcastItem> newest(const QList<AppcastItem>& items, qint64 currentBuild);
// Where the signature of the feed at feedUrl lives: the same address with ".sig" appended.
QUrl signatureUrl(const QUrl& feedUrl);

} // namespace Appcast

#include "settings/Appcast.h"

#include "platform/Signature.h"

#include <QXmlStreamReader>

namespace Appcast {

namespace {

std::optional<AppcastItem> readItem(QXmlStreamReader& xml)
{
    AppcastItem item;
    QString build;
    QString link;
    while (xml.readNextStartElement()) {
        const bool ours = xml.namespaceUri() == QLatin1String(kNamespace);
        const QStringView name = xml.name();
        if (ours && name == u"version")
            build = xml.readElementText().trimmed();
        else if (ours && name == u"shortVersion")
            item.shortVersion = xml.readElementText().trimmed();
        else if (!ours && xml.namespaceUri().isEmpty() && name == u"title")
            item.title = xml.readElementText().trimmed();
        else if (!ours && xml.namespaceUri().isEmpty() && name == u"link")
            link = xml.readElementText().trimmed();
        else if (!ours && xml.namespaceUri().isEmpty() && name == u"description")
            item.notes = xml.readElementText().trimmed();
        else
            xml.skipCurrentElement();
    }
    bool numeric = false;
    item.build = build.toLongLong(&numeric);
    item.link = QUrl(link, QUrl::StrictMode);
    if (!numeric || item.build < 0 || !item.link.isValid() || item.link.scheme() != u"https" || item.link.host().isEmpty())
        return std::nullopt;
    return item;
}

} // namespace

std::optional<QList<AppcastItem>> parse(const QByteArray& feed)
{
    QXmlStreamReader xml(feed);
    if (!xml.readNextStartElement() || xml.name() != u"rss")
        return std::nullopt;
    QList<AppcastItem> items;
    bool sawChannel = false;
    while (xml.readNextStartElement()) {
        if (xml.name() != u"channel") {
            xml.skipCurrentElement();
            continue;
        }
        sawChannel = true;
        while (xml.readNextStartElement()) {
            if (xml.name() == u"item") {
                if (auto item = readItem(xml))
                    items << *item;
            } else {
                xml.skipCurrentElement();
            }
        }
    }
    // Read to the end, so a broken tail makes the whole feed malformed.
    while (!xml.atEnd())
        xml.readNext();
    if (xml.hasError() || !sawChannel)
        return std::nullopt;
    return items;
}

bool verify(const QByteArray& feed, const QByteArray& signatureBase64, const QByteArray& publicKeyPem)
{
    const auto decoded = QByteArray::fromBase64Encoding(signatureBase64.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return false;
    return platform::Signature::verifyEd25519(feed, *decoded, publicKeyPem);
}

std::optional<AppcastItem> newest(const QList<AppcastItem>& items, qint64 currentBuild)
{
    std::optional<AppcastItem> best;
    for (const AppcastItem& item : items)
        if (item.build > currentBuild && (!best || item.build > best->build))
            best = item;
    return best;
}

QUrl signatureUrl(const QUrl& feedUrl)
{
    return QUrl(feedUrl.toString() + QStringLiteral(".sig"));
}

} // namespace Appcast

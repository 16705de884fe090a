#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

// A red, green, blue triple, each normally in 0…1.
struct ClipColor {
    double red = 0;
    double green = 0;
    double blue = 0;

    bool operator==(const ClipColor&) const = default;
};

// One captured clipboard entry, as kept in the history and in clipboard/history.json.
struct ClipItem {
    enum class Kind { Text, Link, Image, File };

    QUuid id;
    Kind kind = Kind::Text;
    std::optional<QString> text;
    std::optional<QStringList> paths;
    std::optional<QString> imageFile;
    std::optional<QString> imageSize;
    QString source;
    std::optional<QString> sourceBundle;
    QDateTime date;
    std::optional<bool> pinned;

    bool operator==(const ClipItem&) const = default;

    // Only a stored true pins; false and absent both mean unpinned.
    bool isPinned() const { return pinned.value_or(false); }
    // The colour a text clip's text reads as; none for every other kind.
    std::optional<ClipColor> colorValue() const;
    // Words of a text clip that has a text; none otherwise.
    std::optional<qint64> wordCount() const;

    static QString toRaw(Kind kind);
    static std::optional<Kind> kindFromRaw(const QString& raw);
    // "W × H".
    static QString sizeText(int width, int height);
    // Whether name is a bare picture file name we made: an upper-case UUID and ".png". Anything
    // else (folders, "..", other names) is never read or deleted.
    static bool isOwnImageName(const QString& name);
    // A fresh picture file name.
    static QString newImageName();
};

namespace ClipRecord {

QJsonObject toJson(const ClipItem& item);
// None when a required key is missing, a value has the wrong type, the id is no UUID or the kind
// is unknown. An imageFile that is not one of our own picture names reads as absent.
std::optional<ClipItem> fromJson(const QJsonObject& object);

QJsonArray toArray(const QList<ClipItem>& items);
// The history file: one compact JSON array of records.
QByteArray encode(const QList<ClipItem>& items);
// None when the data is not an array or any record is unreadable.
std::optional<QList<ClipItem>> decode(const QByteArray& data);
std::optional<QList<ClipItem>> decode(const QJsonDocument& doc);

// Seconds since 1 January 2001 00:00:00 UTC.
double referenceSeconds(const QDateTime& date);
QDateTime fromReferenceSeconds(double seconds);

} // namespace ClipRecord

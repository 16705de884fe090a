#include "clipboard/ClipItem.h"

#include "clipboard/ClipLogic.h"
#include "productivity/NotesLogic.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTimeZone>
#include <algorithm>
#include <cmath>

std::optional<ClipColor> ClipItem::colorValue() const
{
    if (kind != Kind::Text)
        return std::nullopt;
    return ClipLogic::color(text.value_or(QString()));
}

std::optional<qint64> ClipItem::wordCount() const
{
    if (kind != Kind::Text || !text)
        return std::nullopt;
    return NotesLogic::wordCount(*text);
}

QString ClipItem::toRaw(Kind kind)
{
    switch (kind) {
    case Kind::Text:
        return QStringLiteral("text");
    case Kind::Link:
        return QStringLiteral("link");
    case Kind::Image:
        return QStringLiteral("image");
    case Kind::File:
        return QStringLiteral("file");
    }
    return {};
}

std::optional<ClipItem::Kind> ClipItem::kindFromRaw(const QString& raw)
{
    for (Kind k : { Kind::Text, Kind::Link, Kind::Image, Kind::File }) {
        if (toRaw(k) == raw)
            return k;
    }
    return std::nullopt;
}

QString ClipItem::sizeText(int width, int height)
{
    return QString::number(width) + QStringLiteral(" \u00D7 ") + QString::number(height);
}

bool ClipItem::isOwnImageName(const QString& name)
{
    // Anchored at the very end: "$" alone would also accept a trailing line break.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.png")));
    return pattern.match(name).hasMatch();
}

QString ClipItem::newImageName()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".png");
}

namespace ClipRecord {

namespace {

// 2001-01-01T00:00:00Z in milliseconds since the Unix epoch.
constexpr qint64 kReferenceEpochMs = 978307200000LL;

bool isAbsent(const QJsonValue& v)
{
    return v.isUndefined() || v.isNull();
}

// An optional text: absent when missing or null, an error for any other type.
bool readOptionalString(const QJsonObject& o, const char* key, std::optional<QString>& out)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (isAbsent(v))
        return true;
    if (!v.isString())
        return false;
    out = v.toString();
    return true;
}

} // namespace

double referenceSeconds(const QDateTime& date)
{
    return double(date.toMSecsSinceEpoch() - kReferenceEpochMs) / 1000.0;
}

QDateTime fromReferenceSeconds(double seconds)
{
    // Beyond a few hundred million years either way is no real date: clamp before converting.
    const double ms = std::clamp(seconds * 1000.0, -1e16, 1e16);
    return QDateTime::fromMSecsSinceEpoch(kReferenceEpochMs + qint64(std::llround(ms)), QTimeZone::utc());
}

QJsonObject toJson(const ClipItem& item)
{
    QJsonObject o;
    o.insert("id", item.id.toString(QUuid::WithoutBraces).toUpper());
    o.insert("kind", ClipItem::toRaw(item.kind));
    if (item.text)
        o.insert("text", *item.text);
    if (item.paths)
        o.insert("paths", QJsonArray::fromStringList(*item.paths));
    if (item.imageFile)
        o.insert("imageFile", *item.imageFile);
    if (item.imageSize)
        o.insert("imageSize", *item.imageSize);
    o.insert("source", item.source);
    if (item.sourceBundle)
        o.insert("sourceBundle", *item.sourceBundle);
    o.insert("date", referenceSeconds(item.date));
    if (item.isPinned())
        o.insert("pinned", true);
    return o;
}

std::optional<ClipItem> fromJson(const QJsonObject& o)
{
    ClipItem item;
    const QJsonValue id = o.value("id");
    const QJsonValue kind = o.value("kind");
    const QJsonValue source = o.value("source");
    const QJsonValue date = o.value("date");
    if (!id.isString() || !kind.isString() || !source.isString() || !date.isDouble())
        return std::nullopt;
    // Only the 36-character hyphenated form, in either case.
    const QString idText = id.toString();
    item.id = QUuid::fromString(idText);
    if (idText.size() != 36 || item.id.isNull())
        return std::nullopt;
    const auto k = ClipItem::kindFromRaw(kind.toString());
    if (!k)
        return std::nullopt;
    item.kind = *k;
    item.source = source.toString();
    if (!std::isfinite(date.toDouble()))
        return std::nullopt;
    item.date = fromReferenceSeconds(date.toDouble());

    if (!readOptionalString(o, "text", item.text) || !readOptionalString(o, "imageFile", item.imageFile)
        || !readOptionalString(o, "imageSize", item.imageSize)
        || !readOptionalString(o, "sourceBundle", item.sourceBundle))
        return std::nullopt;
    if (item.imageFile && !ClipItem::isOwnImageName(*item.imageFile))
        item.imageFile.reset();

    const QJsonValue paths = o.value("paths");
    if (!isAbsent(paths)) {
        if (!paths.isArray())
            return std::nullopt;
        QStringList list;
        for (const QJsonValue& p : paths.toArray()) {
            if (!p.isString())
                return std::nullopt;
            list << p.toString();
        }
        item.paths = list;
    }

    const QJsonValue pinned = o.value("pinned");
    if (!isAbsent(pinned)) {
        if (!pinned.isBool())
            return std::nullopt;
        item.pinned = pinned.toBool();
    }
    return item;
}

QJsonArray toArray(const QList<ClipItem>& items)
{
    QJsonArray array;
    for (const ClipItem& item : items)
        array.append(toJson(item));
    return array;
}

QByteArray encode(const QList<ClipItem>& items)
{
    return QJsonDocument(toArray(items)).toJson(QJsonDocument::Compact);
}

std::optional<QList<ClipItem>> decode(const QByteArray& data)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    return decode(doc);
}

std::optional<QList<ClipItem>> decode(const QJsonDocument& doc)
{
    if (!doc.isArray())
        return std::nullopt;
    QList<ClipItem> items;
    for (const QJsonValue& v : doc.array()) {
        if (!v.isObject())
            return std::nullopt;
        auto item = fromJson(v.toObject());
        if (!item)
            return std::nullopt;
        items << std::move(*item);
    }
    return items;
}

} // namespace ClipRecord

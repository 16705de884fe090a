/*
 * Turns a retention choice into a window in seconds and applies it to shelf lists: dropping old
 * entries, appending new ones, wording the time left, and converting lists to and from JSON. Lists
 * come in by const reference and a new one goes back, so the caller decides what to store. live
 * and timeLeft work from the same window and age, so under a finite window an entry that live
 * keeps still has time remaining for the same now.
 */
#include "clipboard/ShelfLogic.h"

#include "clipboard/ClipItem.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <cmath>

namespace ShelfRetentions {

const QList<ShelfRetention>& allCases()
{
    static const QList<ShelfRetention> cases { ShelfRetention::Hour, ShelfRetention::Day, ShelfRetention::Week,
        ShelfRetention::Forever };
    return cases;
}

QString toRaw(ShelfRetention retention)
{
    switch (retention) {
    case ShelfRetention::Hour:
        return QStringLiteral("hour");
    case ShelfRetention::Day:
        return QStringLiteral("day");
    case ShelfRetention::Week:
        return QStringLiteral("week");
    case ShelfRetention::Forever:
        return QStringLiteral("forever");
    }
    return {};
}

ShelfRetention fromRaw(const std::optional<QString>& raw)
{
    // Matching through toRaw keeps each spelling in one place. The comparison is exact, so "Hour"
    // is as unknown as a missing value.
    for (ShelfRetention r : allCases()) {
        if (raw && toRaw(r) == *raw)
            return r;
    }
    return ShelfRetention::Day;
}

std::optional<qint64> window(ShelfRetention retention)
{
    switch (retention) {
    case ShelfRetention::Hour:
        return 3600;
    case ShelfRetention::Day:
        return 86400;
    case ShelfRetention::Week:
        return 604800;
    case ShelfRetention::Forever:
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace ShelfRetentions

namespace ShelfLogic {

namespace {

// Negative when the entry is dated after now, which makes such an entry count as young.
double ageSeconds(const ShelfEntry& entry, const QDateTime& now)
{
    return double(entry.added.msecsTo(now)) / 1000.0;
}

QString ceilText(double value)
{
    return QString::number(qint64(std::ceil(value)));
}

} // namespace

QList<ShelfEntry> live(const QList<ShelfEntry>& entries, ShelfRetention retention, const QDateTime& now)
{
    const auto window = ShelfRetentions::window(retention);
    if (!window)
        return entries;
    QList<ShelfEntry> out;
    for (const ShelfEntry& e : entries) {
        if (ageSeconds(e, now) < double(*window))
            out << e;
    }
    return out;
}

bool samePath(const QString& a, const QString& b)
{
    // The plain comparison settles identical text without normalizing. An accented letter stored
    // as one code point equals the same letter stored as base plus combining mark; a difference in
    // case still counts.
    return a == b || a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

QList<ShelfEntry> adding(const QString& path, const QList<ShelfEntry>& entries, const QDateTime& now)
{
    // A path already listed keeps its first time, so adding it again does not renew its window.
    for (const ShelfEntry& e : entries) {
        if (samePath(e.path, path))
            return entries;
    }
    QList<ShelfEntry> out = entries;
    out << ShelfEntry { path, now };
    return out;
}

std::optional<QString> timeLeft(const ShelfEntry& entry, ShelfRetention retention, const QDateTime& now)
{
    const auto window = ShelfRetentions::window(retention);
    if (!window)
        return std::nullopt;
    double remaining = double(*window) - ageSeconds(entry, now);
    // An expired entry that has not been purged yet counts as 0 here and reads "1 min left" below.
    // The negated test would also catch NaN.
    if (!(remaining >= 0))
        remaining = 0;
    // A date far in the future gives a huge but finite number; keep it within 64 bits.
    remaining = std::min(remaining, 1e15);
    // 61 s gives 2 min, and 3599 s gives "60 min left" because hours start at exactly 3600.
    if (remaining < 3600)
        return QString::number(std::max<qint64>(1, qint64(std::ceil(remaining / 60)))) + QStringLiteral(" min left");
    if (remaining < 86400)
        return ceilText(remaining / 3600) + QStringLiteral(" h left");
    // Exactly 86400 s reads "1 d left"; a second later the same entry reads "24 h left".
    return ceilText(remaining / 86400) + QStringLiteral(" d left");
}

QByteArray encode(const QList<ShelfEntry>& entries)
{
    // Written by hand because QJsonObject sorts its keys and would put "added" before "path".
    QByteArray out = "[";
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (i > 0)
            out += ',';
        // The path's JSON string form, taken from a one-element array.
        QByteArray path = QJsonDocument(QJsonArray { entries[i].path }).toJson(QJsonDocument::Compact);
        // Strips the array brackets: ["/a"] becomes "/a", with its quotes and escapes kept.
        path = path.mid(1, path.size() - 2);
        const double added = ClipRecord::referenceSeconds(entries[i].added);
        out += "{\"path\":" + path + ",\"added\":"
            + QString::number(added, 'f', QLocale::FloatingPointShortest).toLatin1() + "}";
    }
    return out + "]";
}

std::optional<QList<ShelfEntry>> decode(const QByteArray& data)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    QList<ShelfEntry> out;
    for (const QJsonValue& v : doc.array()) {
        // toObject gives an empty object for other kinds of value, so the lookups can run before
        // isObject is tested. One bad element rejects the whole list.
        const QJsonObject o = v.toObject();
        const QJsonValue path = o.value("path");
        const QJsonValue added = o.value("added");
        if (!v.isObject() || !path.isString() || !added.isDouble() || !std::isfinite(added.toDouble()))
            return std::nullopt;
        out << ShelfEntry { path.toString(), ClipRecord::fromReferenceSeconds(added.toDouble()) };
    }
    return out;
}

} // namespace ShelfLogic

/*
 * Converts dates and ids to JSON values and back; the readers reject a wrong type or form with
 * nullopt instead of substituting a default.
 */
#include "productivity/StoredValues.h"

#include <cmath>

namespace StoredValues {

namespace {

constexpr double kReferenceMs = 978307200000.0; // 1 January 2001 in Unix milliseconds
// Beyond this many milliseconds from the Unix epoch an instant is no calendar date we keep.
constexpr double kLimitMs = 8.64e15;

} // namespace

QJsonValue fromDate(const QDateTime& t)
{
    return (double(t.toMSecsSinceEpoch()) - kReferenceMs) / 1000.0;
}

std::optional<QDateTime> toDate(const QJsonValue& v)
{
    if (!v.isDouble())
        return std::nullopt;
    // Stored seconds count from 2001, so 0 reads as 978307200000 ms; the checks below must precede
    // llround, whose result is unspecified out of range.
    const double ms = v.toDouble() * 1000.0 + kReferenceMs;
    if (!std::isfinite(ms) || std::fabs(ms) > kLimitMs)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(ms)), QTimeZone::utc());
}

QJsonValue fromId(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> toId(const QJsonValue& v)
{
    if (!v.isString())
        return std::nullopt;
    const QString s = v.toString();
    if (s.size() != 36)
        return std::nullopt;
    // The layout is checked by hand so that other spellings never reach fromString: dashes at 8,
    // 13, 18 and 23, hexadecimal digits elsewhere.
    for (qsizetype i = 0; i < s.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        const QChar c = s.at(i);
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (dash ? c != u'-' : !hex)
            return std::nullopt;
    }
    return QUuid::fromString(s);
}

} // namespace StoredValues

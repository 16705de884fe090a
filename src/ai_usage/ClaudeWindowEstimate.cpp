#include "ai_usage/ClaudeWindowEstimate.h"

#include <QJsonValue>
#include <QTimeZone>
#include <cmath>

namespace ReferenceDate {

namespace {
constexpr double kReferenceSeconds = 978307200.0; // 1 January 2001 in Unix seconds
// About ±100,000 years: well inside what QDateTime holds.
constexpr double kLimitSeconds = 3.0e12;
} // namespace

double secondsSince2001(const QDateTime& t)
{
    return double(t.toMSecsSinceEpoch()) / 1000.0 - kReferenceSeconds;
}

std::optional<QDateTime> fromSecondsSince2001(double seconds)
{
    if (!std::isfinite(seconds) || std::fabs(seconds) > kLimitSeconds)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround((seconds + kReferenceSeconds) * 1000.0)), QTimeZone::utc());
}

} // namespace ReferenceDate

QJsonObject ClaudeWindowEstimate::toJson() const
{
    return QJsonObject { { "start", ReferenceDate::secondsSince2001(start) }, { "end", ReferenceDate::secondsSince2001(end) },
        { "used", used }, { "reference", reference } };
}

std::optional<ClaudeWindowEstimate> ClaudeWindowEstimate::fromJson(const QJsonObject& o)
{
    for (const char* key : { "start", "end", "used", "reference" })
        if (!o.value(QLatin1String(key)).isDouble())
            return std::nullopt;
    const auto start = ReferenceDate::fromSecondsSince2001(o.value("start").toDouble());
    const auto end = ReferenceDate::fromSecondsSince2001(o.value("end").toDouble());
    if (!start || !end)
        return std::nullopt;
    return ClaudeWindowEstimate { *start, *end, o.value("used").toDouble(), o.value("reference").toDouble() };
}

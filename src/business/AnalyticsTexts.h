#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

// How the analytics dashboard writes its figures.
namespace AnalyticsTexts {

// "42%" for 41.6, "—" when there is no rate.
QString bounce(const std::optional<double>& percent);
// "1m 35s" for 95.9 seconds, "—" when there is no average or it is no usable number.
QString averageTime(const std::optional<double>& seconds);
// "1200", "—" for a figure not read.
QString count(const std::optional<qint64>& value);
// "12 online now"; "12 online when last read" for a count that is no longer live; "— online now"
// when no count was read.
QString live(const std::optional<qint64>& visitors, bool outdated);

} // namespace AnalyticsTexts

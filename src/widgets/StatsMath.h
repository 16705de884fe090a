#pragma once

#include "widgets/CPUTicks.h"

#include <QString>
#include <QtGlobal>
#include <optional>

// The system monitor's formulas and texts. Byte sizes are decimal (1000, not 1024).
namespace StatsMath {

// Busy share in percent (0 to 100) between two samples; the share since boot when there is no
// previous sample or a counter went back.
double cpuPercent(const std::optional<CPUTicks>& previous, const CPUTicks& current);
// "512 B", "1.5 KB", "234 MB"; up to TB. Negative and non-finite counts read as 0 B.
QString formatBytes(double bytes);
// Full capacity as a whole percent of the design capacity, at most 100; none unless both are
// above 0.
std::optional<int> batteryHealth(std::optional<double> rawMax, std::optional<double> design);
// "3d 4h", "5h 12m", "42m"; negative and non-finite times read as 0m.
QString formatUptime(double seconds);
// Seconds truncated toward zero: 0 for negative and non-finite values, saturated at 2^63 so no
// value reaches an integer conversion out of range.
qint64 wholeSeconds(double seconds);

} // namespace StatsMath

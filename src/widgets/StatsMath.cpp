#include "widgets/StatsMath.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace StatsMath {

double cpuPercent(const std::optional<CPUTicks>& previous, const CPUTicks& current)
{
    uint64_t busy = current.busy;
    uint64_t idle = current.idle;
    if (previous && current.busy >= previous->busy && current.idle >= previous->idle) {
        busy -= previous->busy;
        idle -= previous->idle;
    }
    const double total = double(busy) + double(idle);
    if (total == 0)
        return 0;
    return std::min(double(busy) / total * 100, 100.0);
}

QString formatBytes(double bytes)
{
    double x = std::isfinite(bytes) && bytes >= 0 ? bytes : 0;
    if (x < 1000)
        return QString::number(qint64(x)) + QStringLiteral(" B");
    static const std::array<QString, 4> units { QStringLiteral("KB"), QStringLiteral("MB"), QStringLiteral("GB"),
        QStringLiteral("TB") };
    x /= 1000;
    size_t unit = 0;
    while (x >= 1000 && unit + 1 < units.size()) {
        x /= 1000;
        ++unit;
    }
    // QString::number formats in the C locale whatever the user's locale is.
    return QString::number(x, 'f', x >= 100 ? 0 : 1) + u' ' + units[unit];
}

std::optional<int> batteryHealth(std::optional<double> rawMax, std::optional<double> design)
{
    if (!rawMax || !design || !(*design > 0) || !(*rawMax > 0))
        return std::nullopt;
    // min() also keeps an infinite ratio in range; round() rounds halves away from zero.
    return int(std::round(std::min(*rawMax / *design * 100, 100.0)));
}

qint64 wholeSeconds(double seconds)
{
    constexpr double kTwo63 = 9223372036854775808.0;
    if (seconds >= kTwo63)
        return std::numeric_limits<qint64>::max();
    return seconds > 0 ? qint64(seconds) : 0;
}

QString formatUptime(double seconds)
{
    const qint64 s = wholeSeconds(seconds);
    if (s >= 86400)
        return QStringLiteral("%1d %2h").arg(s / 86400).arg(s % 86400 / 3600);
    if (s % 86400 < 3600)
        return QStringLiteral("%1m").arg(s % 3600 / 60);
    return QStringLiteral("%1h %2m").arg(s % 86400 / 3600).arg(s % 3600 / 60);
}

} // namespace StatsMath

#include "productivity/TimerMath.h"

#include <algorithm>
#include <cmath>

namespace TimerMath {

double secondsBetween(const QDateTime& a, const QDateTime& b)
{
    return double(a.msecsTo(b)) / 1000.0;
}

double secondsLeft(const std::optional<QDateTime>& end, const QDateTime& at)
{
    return std::max(0.0, secondsBetween(at, end.value_or(at)));
}

QDateTime after(const QDateTime& t, double seconds)
{
    // About 3000 years: no timer runs longer.
    constexpr double kLimit = 1e11;
    if (!std::isfinite(seconds) || std::fabs(seconds) > kLimit)
        return t;
    return t.addMSecs(qint64(std::llround(seconds * 1000.0)));
}

double clampedProgress(double remaining, double total)
{
    if (!(total > 0))
        return 0;
    const double p = 1.0 - remaining / total;
    if (std::isnan(p))
        return 0;
    return std::clamp(p, 0.0, 1.0);
}

qint64 msUntilNextSecond(double seconds, bool countingDown)
{
    if (!std::isfinite(seconds))
        return 1001;
    // Counting down, a whole number still shows until the next one; counting up, it turns at once.
    const double fraction = seconds - std::floor(seconds);
    const double wait = countingDown ? (fraction > 0 ? fraction : 1.0) : std::ceil(seconds) - seconds;
    return std::clamp<qint64>(qint64(std::ceil(wait * 1000.0)), 0, 1000) + 1;
}

} // namespace TimerMath

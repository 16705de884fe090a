/*
 * Turns seconds into timer text by reducing them to a clamped count of whole units and splitting
 * that with integer division.
 */
#include "productivity/TimeFormat.h"

#include <algorithm>
#include <cmath>

namespace TimeFormat {

namespace {

// Clamped before any integer conversion; far beyond any timer (about 30 million years).
constexpr double kLimit = 1e15;

qint64 wholeUnits(double value)
{
    // Catches NaN and infinities too, which qint64 could not hold.
    if (!std::isfinite(value) || value < 0)
        return 0;
    return qint64(std::min(value, kLimit));
}

QString two(qint64 n)
{
    return QString::number(n).rightJustified(2, u'0');
}

} // namespace

QString clock(double seconds)
{
    const qint64 s = wholeUnits(std::ceil(seconds));
    if (s < 3600)
        return two(s / 60) + u':' + two(s % 60);
    return QString::number(s / 3600) + u':' + two(s % 3600 / 60) + u':' + two(s % 60);
}

QString stopwatch(double seconds)
{
    const qint64 c = wholeUnits(std::floor(seconds * 100));
    // 3661.5 s is 366150 hundredths: the tail is 01:01.50 and the hour 1 goes in front.
    const QString tail = two(c / 6000 % 60) + u':' + two(c / 100 % 60) + u'.' + two(c % 100);
    if (c < 360000)
        return tail;
    return QString::number(c / 360000) + u':' + tail;
}

} // namespace TimeFormat

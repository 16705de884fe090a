#pragma once

#include <QtGlobal>
#include <algorithm>
#include <optional>

namespace platform::WallClockMath {

// The instant, in seconds since the epoch, of a time on a zone's wall clock, given as seconds
// since the epoch as if that clock were UTC; offsetAt(instant) is the zone's offset from UTC in
// seconds. A time that a change of clocks skips is read with the offset from before the change,
// and a time it repeats is its first instant, as calendar files mean them (RFC 5545 §3.3.5).
// Assumes changes of clocks at least a day apart, as zones have them.
template <class OffsetAt>
qint64 instantOf(qint64 wall, const OffsetAt& offsetAt)
{
    constexpr qint64 kDay = 86400;
    const int before = offsetAt(wall - kDay);
    const int after = offsetAt(wall + kDay);
    if (before == after && offsetAt(wall - before) == before)
        return wall - before;
    // Near a change: each offset that the zone really shows at its candidate instant gives one
    // reading of the time, and the earlier reading wins.
    std::optional<qint64> first;
    for (const int offset : { before, after })
        if (offsetAt(wall - offset) == offset)
            first = std::min(first.value_or(wall - offset), wall - offset);
    if (first)
        return *first;
    // Skipped: the earliest candidate lies before the change, and shows the offset it had.
    return wall - offsetAt(wall - std::max(before, after));
}

} // namespace platform::WallClockMath

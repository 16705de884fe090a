/*
 * Keeps stopwatch time as a sum of finished stretches plus the one in progress, read from instants
 * the caller passes in, and derives lap splits and extremes from the running totals.
 */
#include "productivity/StopwatchEngine.h"

#include "productivity/TimerMath.h"

double StopwatchEngine::elapsed(const QDateTime& at) const
{
    if (!running)
        return accumulated;
    return accumulated + TimerMath::secondsBetween(startedAt.value_or(at), at);
}

void StopwatchEngine::startStop(const QDateTime& now)
{
    if (!running) {
        running = true;
        startedAt = now;
    } else {
        // The open stretch must be added before startedAt is cleared; otherwise its time is lost.
        accumulated += TimerMath::secondsBetween(startedAt.value_or(now), now);
        running = false;
        startedAt.reset();
    }
}

void StopwatchEngine::lap(const QDateTime& now)
{
    if (running)
        lapTotals.append(elapsed(now));
}

void StopwatchEngine::reset()
{
    *this = StopwatchEngine {};
}

namespace LapMath {

QList<Lap> laps(const QList<double>& totals)
{
    QList<Lap> out;
    double previous = 0;
    for (qsizetype i = 0; i < totals.size(); ++i) {
        // Totals 10, 25 and 31 give splits 10, 15 and 6.
        out.append({ qint64(i + 1), totals.at(i) - previous, totals.at(i) });
        previous = totals.at(i);
    }
    return out;
}

std::optional<Extremes> extremes(const QList<Lap>& laps)
{
    if (laps.size() < 2)
        return std::nullopt;
    Lap best = laps.first();
    Lap worst = laps.first();
    for (const Lap& lap : laps) {
        // Strict comparisons leave the earlier lap in place when splits are equal.
        if (lap.split < best.split)
            best = lap;
        if (lap.split > worst.split)
            worst = lap;
    }
    return Extremes { best.number, worst.number };
}

} // namespace LapMath

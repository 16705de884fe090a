/*
 * Keeps a countdown without a timer of its own: callers pass in the current time. While running,
 * the end date is the truth; otherwise pausedRemaining is. The caller must keep calling tick() to
 * have the end noticed.
 */
#include "productivity/CountdownEngine.h"

#include "productivity/TimerMath.h"

#include <algorithm>

double CountdownEngine::remaining(const QDateTime& at) const
{
    if (!running)
        return pausedRemaining;
    return TimerMath::secondsLeft(endDate, at);
}

double CountdownEngine::progress(const QDateTime& at) const
{
    return TimerMath::clampedProgress(remaining(at), total);
}

void CountdownEngine::startPause(const QDateTime& now)
{
    if (running) {
        // Taken before endDate is cleared, as the time left is derived from it.
        pausedRemaining = TimerMath::secondsLeft(endDate, now);
        running = false;
        endDate.reset();
    } else if (pausedRemaining > 0) {
        running = true;
        endDate = TimerMath::after(now, pausedRemaining);
    }
}

bool CountdownEngine::tick(const QDateTime& now)
{
    if (!running || !endDate || now < *endDate)
        return false;
    reset();
    return true;
}

void CountdownEngine::reset()
{
    running = false;
    endDate.reset();
    pausedRemaining = total;
}

void CountdownEngine::setLengthMinutes(qint64 minutes)
{
    if (running)
        return;
    // In seconds: 0 minutes becomes 60, and 1000 minutes becomes 36000.
    total = double(std::clamp<qint64>(minutes, 1, 600) * 60);
    pausedRemaining = total;
}

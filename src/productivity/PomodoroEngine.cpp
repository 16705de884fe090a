/*
 * Steps through focus and break phases without a clock of its own: callers pass in the current
 * time. While running, endDate fixes the finish and the time left is derived from it; while
 * stopped, pausedRemaining holds it. tick, skip and reset all change phase through wait, which
 * leaves the next phase stopped at full length until startPause is called.
 */
#include "productivity/PomodoroEngine.h"

#include "productivity/TimerMath.h"

#include <algorithm>

namespace PomodoroPhases {

QString toRaw(PomodoroPhase phase)
{
    switch (phase) {
    case PomodoroPhase::Focus:
        return QStringLiteral("focus");
    case PomodoroPhase::ShortBreak:
        return QStringLiteral("shortBreak");
    case PomodoroPhase::LongBreak:
        return QStringLiteral("longBreak");
    }
    return {};
}

QString title(PomodoroPhase phase)
{
    switch (phase) {
    case PomodoroPhase::Focus:
        return QStringLiteral("Focus");
    case PomodoroPhase::ShortBreak:
        return QStringLiteral("Short break");
    case PomodoroPhase::LongBreak:
        return QStringLiteral("Long break");
    }
    return {};
}

} // namespace PomodoroPhases

namespace PomodoroPresets {

QList<PomodoroPreset> allCases()
{
    return { PomodoroPreset::Classic, PomodoroPreset::Extended, PomodoroPreset::Deep };
}

QString toRaw(PomodoroPreset preset)
{
    switch (preset) {
    case PomodoroPreset::Classic:
        return QStringLiteral("classic");
    case PomodoroPreset::Extended:
        return QStringLiteral("extended");
    case PomodoroPreset::Deep:
        return QStringLiteral("deep");
    }
    return {};
}

std::optional<PomodoroPreset> fromRaw(const QString& raw)
{
    for (PomodoroPreset p : allCases()) {
        if (toRaw(p) == raw)
            return p;
    }
    return std::nullopt;
}

qint64 minutes(PomodoroPreset preset, PomodoroPhase phase)
{
    // The enum values index the table directly, rows by preset and columns by phase, so reordering
    // either enum changes the lengths.
    static constexpr qint64 table[3][3] = { { 25, 5, 15 }, { 50, 10, 30 }, { 90, 20, 45 } };
    return table[int(preset)][int(phase)];
}

double duration(PomodoroPreset preset, PomodoroPhase phase)
{
    return double(minutes(preset, phase) * 60);
}

} // namespace PomodoroPresets

namespace {

PomodoroPhase breakAfter(qint64 completedFocus)
{
    // Completed counts of 4 and 8 give the long break, 3 and 5 the short one. Zero is ruled out
    // first, since 0 % 4 is 0 too.
    return completedFocus > 0 && completedFocus % 4 == 0 ? PomodoroPhase::LongBreak : PomodoroPhase::ShortBreak;
}

} // namespace

double PomodoroEngine::remaining(const QDateTime& at) const
{
    if (!running)
        return pausedRemaining;
    return TimerMath::secondsLeft(endDate, at);
}

double PomodoroEngine::progress(const QDateTime& at) const
{
    const double d = PomodoroPresets::duration(preset, phase);
    return TimerMath::clampedProgress(remaining(at), d);
}

void PomodoroEngine::startPause(const QDateTime& now)
{
    if (running) {
        // Read before endDate is cleared, as the time left comes from it.
        pausedRemaining = TimerMath::secondsLeft(endDate, now);
        running = false;
        endDate.reset();
    } else {
        running = true;
        endDate = TimerMath::after(now, pausedRemaining);
    }
}

void PomodoroEngine::skip()
{
    // A skipped focus is not counted, so the break follows from the sessions finished before it.
    wait(phase == PomodoroPhase::Focus ? breakAfter(completedFocus) : PomodoroPhase::Focus);
}

std::optional<PomodoroPhase> PomodoroEngine::tick(const QDateTime& now)
{
    if (!running || !endDate || now < *endDate)
        return std::nullopt;
    // Kept because wait overwrites phase, while the caller gets the phase that ended.
    const PomodoroPhase ended = phase;
    if (ended == PomodoroPhase::Focus) {
        // Counted before the break is chosen, so the fourth finished focus leads to the long
        // break.
        ++completedFocus;
        wait(breakAfter(completedFocus));
    } else {
        wait(PomodoroPhase::Focus);
    }
    return ended;
}

void PomodoroEngine::reset()
{
    completedFocus = 0;
    wait(PomodoroPhase::Focus);
}

void PomodoroEngine::setPreset(PomodoroPreset newPreset)
{
    // A running phase keeps its preset. A paused one loses its partial time and starts over at the
    // new preset's full length.
    if (running)
        return;
    preset = newPreset;
    endDate.reset();
    pausedRemaining = PomodoroPresets::duration(preset, phase);
}

void PomodoroEngine::wait(PomodoroPhase next)
{
    phase = next;
    running = false;
    endDate.reset();
    pausedRemaining = PomodoroPresets::duration(preset, next);
}

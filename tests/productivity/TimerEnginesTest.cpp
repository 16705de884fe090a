/*
 * Checks the timer engines, the time formatting and the display texts as plain values. The engines
 * are handed the present moment by the caller, so no clock, event loop or real waiting is
 * involved. A running Pomodoro holds an end date and a stopped one the seconds that remain;
 * startPause switches between the two, and tick reports a phase once its end is reached. The wait
 * calculation is tested against the clock text, since a wait has to end just after that text
 * changes.
 */
#include "productivity/CountdownEngine.h"
#include "productivity/HydrationLogic.h"
#include "productivity/PomodoroDisplay.h"
#include "productivity/PomodoroEngine.h"
#include "productivity/StopwatchEngine.h"
#include "productivity/TimeFormat.h"
#include "productivity/TimerMath.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

const QDateTime kT0(QDate(2026, 3, 14), QTime(9, 0), QTimeZone::utc());

QDateTime at(double seconds)
{
    // The cast drops any part of a millisecond, so at(1499.999) still lies before at(1500).
    return kT0.addMSecs(qint64(seconds * 1000));
}

// Runs the current phase to its end and returns what the tick reported.
std::optional<PomodoroPhase> runPhase(PomodoroEngine& e, QDateTime& now)
{
    // Needs a stopped engine, because startPause would pause a running one instead of setting an
    // end date.
    e.startPause(now);
    now = *e.endDate;
    return e.tick(now);
}

TEST(PomodoroEngineTest, TickEndsThePhaseExactlyAtItsEnd)
{
    PomodoroEngine e;
    // Engines compare by value, so a copy taken before the call shows that a tick without effect
    // changes nothing.
    const PomodoroEngine idle = e;
    EXPECT_EQ(e.tick(at(5000)), std::nullopt) << "not running";
    EXPECT_EQ(e, idle);

    e.startPause(kT0);
    const PomodoroEngine running = e;
    EXPECT_EQ(e.tick(at(1499.999)), std::nullopt) << "before the end";
    EXPECT_EQ(e, running);

    // Running without an end date leaves no moment to finish at, so tick reports nothing however
    // late it is.
    PomodoroEngine noEnd = running;
    noEnd.endDate.reset();
    EXPECT_EQ(noEnd.tick(at(9999)), std::nullopt) << "no end date";

    EXPECT_EQ(e.tick(at(1500)), PomodoroPhase::Focus);
    EXPECT_EQ(e.phase, PomodoroPhase::ShortBreak);
    EXPECT_FALSE(e.running);
    EXPECT_FALSE(e.endDate);
    // The break is loaded with its full 300 s but not started; that takes another startPause.
    EXPECT_EQ(e.pausedRemaining, 300);
    EXPECT_EQ(e.completedFocus, 1);
}

TEST(PomodoroEngineTest, FourFocusPhasesEarnALongBreak)
{
    PomodoroEngine e;
    QDateTime now = kT0;
    QList<PomodoroPhase> phases;
    // Nine phases take in the long break after the fourth focus and one focus more, which is why
    // completedFocus ends at 5.
    for (int i = 0; i < 9; ++i) {
        phases << e.phase;
        runPhase(e, now);
    }
    using P = PomodoroPhase;
    EXPECT_EQ(phases, QList<P>({ P::Focus, P::ShortBreak, P::Focus, P::ShortBreak, P::Focus, P::ShortBreak, P::Focus, P::LongBreak, P::Focus }));
    EXPECT_EQ(e.completedFocus, 5);
    // The headline's count wraps after four: 4 completed sessions give session 1 again, as 0 does.
    EXPECT_EQ(PomodoroDisplay::headline(P::Focus, 4), "Session 1 of 4");
}

TEST(PomodoroEngineTest, SkipDecidesTheBreakByCompletedFocusAndCountsNothing)
{
    struct Case {
        PomodoroPhase from;
        qint64 completed;
        bool running;
        PomodoroPhase to;
    };
    using P = PomodoroPhase;
    // A skipped focus does not raise the count, so the break follows from the sessions already
    // completed: 0 and 3 give a short break, 4 and 8 a long one. Skipping the focus right after a
    // long break therefore leads to another long break.
    const QList<Case> cases {
        { P::Focus, 0, true, P::ShortBreak },
        { P::Focus, 3, false, P::ShortBreak },
        { P::Focus, 4, true, P::LongBreak },
        { P::Focus, 8, false, P::LongBreak },
        { P::ShortBreak, 1, true, P::Focus },
        { P::LongBreak, 4, false, P::Focus },
    };
    for (const auto& c : cases) {
        PomodoroEngine e;
        // Only the phase is set by hand. In the break cases pausedRemaining still holds the length
        // of a focus, and skip has to replace it with that of the new phase.
        e.phase = c.from;
        e.completedFocus = c.completed;
        if (c.running)
            e.startPause(kT0);
        e.skip();
        EXPECT_EQ(e.phase, c.to);
        EXPECT_EQ(e.completedFocus, c.completed);
        EXPECT_FALSE(e.running);
        EXPECT_FALSE(e.endDate);
        EXPECT_EQ(e.pausedRemaining, PomodoroPresets::duration(PomodoroPreset::Classic, c.to));
    }
}

TEST(PomodoroEngineTest, PauseAfterTheEndKeepsZeroAndTheNextStartEndsAtTheNextTick)
{
    PomodoroEngine e;
    e.startPause(kT0);
    // The focus was over at 1500, but no tick noticed it. Pausing at 1600 must keep 0 rather than
    // -100 s, and must not move on to the break.
    e.startPause(at(1600));
    EXPECT_EQ(e.pausedRemaining, 0);
    EXPECT_EQ(e.remaining(at(9999)), 0);
    EXPECT_DOUBLE_EQ(e.progress(at(9999)), 1);
    e.startPause(at(2000));
    // With nothing left, the start at 2000 sets the end to that same moment, so the tick completes
    // the focus. CountdownEngine differs here: it refuses to start at zero.
    EXPECT_EQ(e.tick(at(2000)), PomodoroPhase::Focus);
}

TEST(PomodoroEngineTest, PauseKeepsWhatIsLeftAndPresetsApplyOnlyWhileStopped)
{
    PomodoroEngine e;
    e.startPause(kT0);
    EXPECT_DOUBLE_EQ(e.progress(at(750)), 0.5);
    e.setPreset(PomodoroPreset::Deep);
    EXPECT_EQ(e.preset, PomodoroPreset::Classic) << "ignored while running";
    e.startPause(at(1000));
    // 1500 - 1000 = 500 s; once paused, the moment passed to remaining no longer matters.
    EXPECT_EQ(e.pausedRemaining, 500);
    EXPECT_EQ(e.remaining(at(99999)), 500);
    // A new preset while paused discards the 500 s left and loads the full new focus, 50 minutes
    // or 3000 s.
    e.setPreset(PomodoroPreset::Extended);
    EXPECT_EQ(e.pausedRemaining, 3000);
    EXPECT_EQ(e.phase, PomodoroPhase::Focus);
    e.completedFocus = 3;
    // Clears the session count but keeps the chosen preset, so 3000 s stay loaded.
    e.reset();
    EXPECT_EQ(e.completedFocus, 0);
    EXPECT_EQ(e.preset, PomodoroPreset::Extended);
    EXPECT_EQ(e.pausedRemaining, 3000);
}

TEST(PomodoroPresetTest, RawValuesAreExact)
{
    EXPECT_EQ(PomodoroPresets::fromRaw("deep"), PomodoroPreset::Deep);
    // Names match by exact case. Anything else gives no preset, and the fallback is left to the
    // caller.
    EXPECT_EQ(PomodoroPresets::fromRaw("Deep"), std::nullopt);
    EXPECT_EQ(PomodoroPresets::fromRaw(""), std::nullopt);
    EXPECT_EQ(PomodoroPresets::minutes(PomodoroPreset::Deep, PomodoroPhase::LongBreak), 45);
    EXPECT_EQ(PomodoroPresets::duration(PomodoroPreset::Extended, PomodoroPhase::ShortBreak), 600);
}

TEST(CountdownEngineTest, RunsPausesEndsAndWaitsAtItsLength)
{
    CountdownEngine c;
    c.startPause(kT0);
    EXPECT_FALSE(c.tick(at(599.9)));
    c.startPause(at(100));
    EXPECT_EQ(c.pausedRemaining, 500);
    // Resumed at 200 with 500 s left, so the end lies at 700.
    c.startPause(at(200));
    EXPECT_TRUE(c.tick(at(700)));
    EXPECT_FALSE(c.running);
    // Reaching the end loads the full length again, ready for another run, and the next tick does
    // not report the end twice.
    EXPECT_EQ(c.pausedRemaining, 600);
    EXPECT_FALSE(c.tick(at(800)));

    CountdownEngine empty;
    empty.pausedRemaining = 0;
    empty.startPause(kT0);
    EXPECT_FALSE(empty.running) << "nothing left: cannot start";
    // Progress is a share of the total, so a total of zero needs its own answer: 0.
    empty.total = 0;
    EXPECT_EQ(empty.progress(kT0), 0);

    CountdownEngine lengths;
    // Lengths are held between 1 and 600 minutes: 0 and -5 become 60 s, 900 becomes 36000 s.
    const QList<std::pair<qint64, double>> table { { 7, 420 }, { 0, 60 }, { -5, 60 }, { 900, 36000 }, { 600, 36000 } };
    for (const auto& [minutes, seconds] : table) {
        lengths.setLengthMinutes(minutes);
        EXPECT_EQ(lengths.total, seconds) << minutes;
        EXPECT_EQ(lengths.pausedRemaining, seconds) << minutes;
    }
    lengths.startPause(kT0);
    lengths.setLengthMinutes(5);
    EXPECT_EQ(lengths.total, 36000) << "ignored while running";
}

TEST(StopwatchEngineTest, ResumesAndLapsOnlyWhileRunning)
{
    StopwatchEngine s;
    s.lap(kT0);
    EXPECT_TRUE(s.lapTotals.isEmpty());
    s.startStop(kT0);
    s.lap(at(10));
    s.startStop(at(25));
    EXPECT_EQ(s.elapsed(at(100)), 25);
    s.lap(at(30));
    s.startStop(at(40));
    // The first run gave 25 s and the second has lasted 6, so this lap stands at 31. The pause
    // from 25 to 40 does not count, and neither did the lap tried at 30.
    s.lap(at(46));
    EXPECT_EQ(s.elapsed(at(50)), 35);
    EXPECT_EQ(s.lapTotals, QList<double>({ 10, 31 }));
    s.reset();
    EXPECT_EQ(s, StopwatchEngine {});
}

TEST(LapMathTest, SplitsAndExtremesWithTies)
{
    // The input holds running totals, the splits are their differences: 25 - 10 = 15 and 31 - 25 =
    // 6. Each expected lap lists number, split and total.
    const auto laps = LapMath::laps({ 10, 25, 31 });
    EXPECT_EQ(laps, QList<Lap>({ { 1, 10, 10 }, { 2, 15, 25 }, { 3, 6, 31 } }));
    // The pair holds lap numbers, shortest first: lap 3 took 6 s, lap 2 took 15 s.
    EXPECT_EQ(LapMath::extremes(laps), (LapMath::Extremes { 3, 2 }));
    EXPECT_EQ(LapMath::extremes(LapMath::laps({ 10 })), std::nullopt);
    EXPECT_EQ(LapMath::extremes(LapMath::laps({ 5, 10, 15 })), (LapMath::Extremes { 1, 1 })) << "all equal";
    // The splits are 9, 3, 9 and 3, so laps 2 and 4 tie for the shortest and laps 1 and 3 for the
    // longest.
    EXPECT_EQ(LapMath::extremes(LapMath::laps({ 9, 12, 21, 24 })), (LapMath::Extremes { 2, 1 })) << "ties go to the earlier lap";
}

TEST(TimeFormatTest, ClockRoundsUpAndStopwatchRoundsDown)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // A second that has begun counts as whole, so 59.01 already shows 01:00. Negative, infinite
    // and NaN values show zero, while the finite 1e300 is capped at 1e15 seconds.
    const QList<std::pair<double, QString>> clock {
        { 0, "00:00" }, { 0.2, "00:01" }, { 59.01, "01:00" }, { 59.2, "01:00" }, { 1500, "25:00" }, { 3599.5, "1:00:00" },
        { 3600, "1:00:00" }, { 5400, "1:30:00" }, { -3, "00:00" }, { nan, "00:00" }, { -inf, "00:00" },
        { 1e300, "277777777777:46:40" }, { inf, "00:00" },
    };
    for (const auto& [s, text] : clock)
        EXPECT_EQ(TimeFormat::clock(s), text) << s;
    // Hundredths are cut, not rounded. 0.29 * 100 falls just below 29 in binary floating point and
    // so shows .28. The cap here is 1e13 seconds, which is 1e15 hundredths.
    const QList<std::pair<double, QString>> stopwatch {
        { 0, "00:00.00" }, { 61.239, "01:01.23" }, { 3599.999, "59:59.99" }, { 3600, "1:00:00.00" }, { 0.29, "00:00.28" },
        { -0.5, "00:00.00" }, { nan, "00:00.00" }, { inf, "00:00.00" }, { 1e300, "2777777777:46:40.00" },
    };
    for (const auto& [s, text] : stopwatch)
        EXPECT_EQ(TimeFormat::stopwatch(s), text) << s;
}

// The wait ends a millisecond after the shown clock text turns, and the text stays until then.
TEST(TimerMathTest, NextSecondComesJustAfterTheClockTextTurns)
{
    struct Row {
        double seconds;
        bool countingDown;
        qint64 ms;
    };
    // Counting down, 299.7 shows 05:00 until 299 is reached after 700 ms; one more makes 701.
    // Counting up, 0.3 shows 00:01 up to and including 1 s, so 700 + 1 again.
    const Row rows[] = {
        { 300, true, 1001 }, { 299.7, true, 701 }, { 299.001, true, 2 }, { 0.5, true, 501 },
        { 0, false, 1 }, { 0.3, false, 701 }, { 59.999, false, 2 }, { 61, false, 1 },
    };
    for (const Row& r : rows) {
        const qint64 ms = TimerMath::msUntilNextSecond(r.seconds, r.countingDown);
        EXPECT_EQ(ms, r.ms) << r.seconds << " " << r.countingDown;
        const double sign = r.countingDown ? -1 : 1;
        // Counting down, the text turns at ms - 1, and counting up at ms, so ms - 2 still has the
        // old text in both directions. For a wait of 1 this looks one millisecond back.
        EXPECT_EQ(TimeFormat::clock(r.seconds + sign * double(ms - 2) / 1000), TimeFormat::clock(r.seconds)) << r.seconds;
        EXPECT_NE(TimeFormat::clock(r.seconds + sign * double(ms) / 1000), TimeFormat::clock(r.seconds)) << r.seconds;
    }
    // Infinity and NaN have no next second to aim at, so the wait falls back to a full second and
    // a millisecond.
    EXPECT_EQ(TimerMath::msUntilNextSecond(std::numeric_limits<double>::infinity(), true), 1001);
    EXPECT_EQ(TimerMath::msUntilNextSecond(std::numeric_limits<double>::quiet_NaN(), false), 1001);
}

TEST(TimerDisplayTest, DayKeysAndTexts)
{
    const QDateTime instant(QDate(2026, 3, 5), QTime(10, 30), QTimeZone::utc());
    // One instant falls on three calendar days: it is 00:30 on the 6th in the second zone and
    // 23:30 on the 4th in the third.
    const QList<std::pair<QByteArray, QString>> zones {
        { "UTC", "2026-03-05" },
        { "Pacific/Kiritimati", "2026-03-06" }, // UTC+14
        { "Pacific/Pago_Pago", "2026-03-04" },  // UTC−11: still the evening before
    };
    for (const auto& [zone, key] : zones)
        EXPECT_EQ(HydrationLogic::dayKey(instant, { QTimeZone(zone), 1, "en_GB" }), key) << zone.constData();
    // The year is padded to four digits, so keys keep the same width.
    EXPECT_EQ(HydrationLogic::dayKey(QDateTime(QDate(33, 1, 2), QTime(0, 0), QTimeZone::utc()), {}), "0033-01-02");

    EXPECT_EQ(PomodoroDisplay::todayText(0), "No sessions yet today");
    EXPECT_EQ(PomodoroDisplay::todayText(1), "1 session today");
    EXPECT_EQ(PomodoroDisplay::todayText(2), "2 sessions today");
    EXPECT_EQ(PomodoroDisplay::headline(PomodoroPhase::Focus, 0), "Session 1 of 4");
    EXPECT_EQ(PomodoroDisplay::headline(PomodoroPhase::Focus, 6), "Session 3 of 4");
    EXPECT_EQ(PomodoroDisplay::headline(PomodoroPhase::LongBreak, 4), "Long break");
}

} // namespace

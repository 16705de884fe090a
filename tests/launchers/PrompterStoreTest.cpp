/*
 * Checks the scroll position that a PrompterStore works out from a clock, a speed and a limit, and
 * the word count and reading time that TeleprompterLogic derives from a script. Time comes from a
 * FakeClock that the tests advance by hand, so positions can be compared exactly. The scenario
 * test runs tables of steps: act on the store, read the position at the clock's present moment,
 * compare. Speed and limit are passed in with the read, so one stored position can show
 * differently under another limit.
 */
#include "launchers/PrompterStore.h"
#include "launchers/TeleprompterLogic.h"

#include "support/fakes/FakeClock.h"
#include "platform/Platform.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <limits>

namespace {

using testing::orvinta::FakeClock;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The clock has to be declared before the store, because members are initialised in that order and
// the store is built from it. Both hold the same FakeClock, so advancing it moves a running
// script.
struct Fixture {
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    PrompterStore store { clock };
    double at(double speed, double maxOffset) const { return store.offset(clock->now(), speed, maxOffset); }
};

// One step of a scenario: an action on the store (or a wait), then the expected position and state.
struct Step {
    enum Kind { Wait, Toggle, Nudge, Restart } kind;
    double amount; // ms for Wait, points for Nudge
    // A limit that differs from the step before stands for a script that got longer or shorter.
    // Wait with amount 0 reads the same state under the new limit.
    double maxOffset; // used by the action and by the read after it
    double expectOffset;
    bool expectRunning;
};

struct Scenario {
    const char* name;
    double speed;
    std::vector<Step> steps;
};

TEST(PrompterStoreTest, ScenariosFollowThePositionRules)
{
    // Reading and starting clamp what is shown but not what is stored; pausing and dragging store
    // the clamped position. Paused at 400, the script reads 300 under a limit of 300, and after
    // playing for 1 s it reads 440 under a limit of 2000. Paused under a limit of 100, it stays at
    // 100 when the limit rises to 1000. A drag counts from the position shown: after 3 s of
    // playing at an end of 200, -50 gives 150, not 320 - 50 = 270.
    const std::vector<Scenario> scenarios {
        { "2.5 s at 40 from the top", 40,
            { { Step::Toggle, 0, 1000, 0, true }, { Step::Wait, 2500, 1000, 100, true } } },
        { "running past the end stays at the end and keeps running", 40,
            { { Step::Toggle, 0, 150, 0, true }, { Step::Wait, 10000, 150, 150, true },
                { Step::Wait, 10000, 150, 150, true } } },
        { "paused near the end, script shortened: the new end shows, playing keeps it there", 40,
            { { Step::Toggle, 0, 1000, 0, true }, { Step::Wait, 10000, 1000, 400, true },
                { Step::Toggle, 0, 1000, 400, false }, { Step::Wait, 5000, 300, 300, false },
                { Step::Toggle, 0, 300, 300, true }, { Step::Wait, 1000, 300, 300, true },
                // base is still 400 inside: a longer script again shows it, moving on from there
                { Step::Wait, 0, 2000, 440, true } } },
        { "play at the end: nothing moves until a drag back", 40,
            { { Step::Nudge, 500, 200, 200, false }, { Step::Toggle, 0, 200, 200, true },
                { Step::Wait, 3000, 200, 200, true }, { Step::Nudge, -50, 200, 150, true },
                { Step::Wait, 500, 200, 170, true } } },
        { "drag of -30 while running at 200 continues from 170", 40,
            { { Step::Toggle, 0, 1000, 0, true }, { Step::Wait, 5000, 1000, 200, true },
                { Step::Nudge, -30, 1000, 170, true }, { Step::Wait, 1000, 1000, 210, true } } },
        { "drags stop at the top and at the end", 40,
            { { Step::Nudge, -80, 300, 0, false }, { Step::Nudge, 120, 300, 120, false },
                { Step::Nudge, 1000, 300, 300, false }, { Step::Nudge, -5000, 300, 0, false } } },
        { "paused drags are kept while time passes", 40,
            { { Step::Nudge, 75, 300, 75, false }, { Step::Wait, 60000, 300, 75, false } } },
        { "restart while running: top at once, still moving", 40,
            { { Step::Toggle, 0, 1000, 0, true }, { Step::Wait, 3000, 1000, 120, true },
                { Step::Restart, 0, 1000, 0, true }, { Step::Wait, 1000, 1000, 40, true } } },
        { "restart while paused: top, still paused", 40,
            { { Step::Nudge, 90, 1000, 90, false }, { Step::Restart, 0, 1000, 0, false },
                { Step::Wait, 2000, 1000, 0, false } } },
        { "a negative limit pins the position at 0", 40,
            { { Step::Nudge, 90, 1000, 90, false }, { Step::Wait, 0, -50, 0, false },
                { Step::Toggle, 0, -50, 0, true }, { Step::Wait, 4000, -50, 0, true } } },
        { "a limit that is not a number pins the position at 0", 40,
            { { Step::Nudge, 90, 1000, 90, false }, { Step::Wait, 0, kNaN, 0, false },
                { Step::Nudge, 10, kNaN, 0, false }, { Step::Wait, 0, 1000, 0, false } } },
        { "an endless limit lets the script run on", 40,
            { { Step::Toggle, 0, kInf, 0, true }, { Step::Wait, 1000, kInf, 40, true } } },
        { "pausing freezes the clamped position, not the raw one", 40,
            { { Step::Toggle, 0, 100, 0, true }, { Step::Wait, 10000, 100, 100, true },
                { Step::Toggle, 0, 100, 100, false }, { Step::Wait, 0, 1000, 100, false } } },
    };
    for (const auto& s : scenarios) {
        SCOPED_TRACE(s.name);
        // A new store and clock per scenario, so that no position or running state carries over
        // from one table entry to the next.
        Fixture f;
        for (size_t i = 0; i < s.steps.size(); ++i) {
            SCOPED_TRACE(i);
            const Step& step = s.steps[i];
            switch (step.kind) {
            case Step::Wait: f.clock->advance(qint64(step.amount)); break;
            case Step::Toggle: f.store.toggle(s.speed, step.maxOffset); break;
            case Step::Nudge: f.store.nudge(step.amount, s.speed, step.maxOffset); break;
            case Step::Restart: f.store.restart(); break;
            }
            EXPECT_DOUBLE_EQ(f.at(s.speed, step.maxOffset), step.expectOffset);
            EXPECT_EQ(f.store.running(), step.expectRunning);
        }
    }
}

TEST(PrompterStoreTest, PausedPositionIsTheSameForAnyMoment)
{
    Fixture f;
    f.store.nudge(60, 40, 500);
    // A paused store must ignore the moment it is asked about, be it 100 s before the clock's
    // present time or a day (86400000 ms) after it.
    for (qint64 ms : { -100000LL, 0LL, 1LL, 86400000LL })
        EXPECT_DOUBLE_EQ(f.store.offset(f.clock->now().addMSecs(ms), 40, 500), 60);
}

TEST(PrompterStoreTest, OnlyPlayAndPauseNotify)
{
    Fixture f;
    // Dragging and restarting change the position but not the running state, so they must stay
    // silent both while paused and while running. Of the six calls below, the two toggles signal.
    QSignalSpy spy(&f.store, &PrompterStore::runningChanged);
    f.store.nudge(20, 40, 100);
    f.store.restart();
    EXPECT_EQ(spy.count(), 0);
    f.store.toggle(40, 100);
    f.store.nudge(20, 40, 100);
    f.store.restart();
    f.store.toggle(40, 100);
    // Stops the test on a wrong count, since the next lines index the two recorded signals. The
    // argument is the new running state.
    ASSERT_EQ(spy.count(), 2);
    EXPECT_TRUE(spy[0][0].toBool());
    EXPECT_FALSE(spy[1][0].toBool());
}

TEST(PrompterStoreTest, SharedStoreFollowsTheInstalledClock)
{
    auto clock = std::make_shared<FakeClock>();
    platform::Platform::install<platform::Clock>(clock);
    PrompterStore& store = PrompterStore::shared();
    EXPECT_EQ(&store, &PrompterStore::shared());
    // The shared store outlives this test, so it is put at the top before use and left paused at
    // the top afterwards. restart() does not touch the running state, which is why a second
    // toggle() has to pause it.
    store.restart();
    store.toggle(40, 1000);
    clock->advance(1500);
    EXPECT_DOUBLE_EQ(store.offset(clock->now(), 40, 1000), 60);
    store.toggle(40, 1000);
    store.restart();
    platform::Platform::install<platform::Clock>(platform::Clock::createDefault());
}

TEST(TeleprompterLogicTest, WordsSplitAtEveryWhiteSpaceAndLineBreak)
{
    // Punctuation standing alone counts as a word, so "one , two" has 3. A run of mixed white
    // space separates once, and the no-break space splits just as a plain space does.
    const struct {
        QString text;
        int words;
    } cases[] = {
        { "", 0 },
        { "   \t  ", 0 },
        { "\n\r\n\v\f", 0 },
        { "a\tb\nc", 3 },
        { "Hello, world.", 2 },
        { "  leading and trailing  ", 3 },
        { "one , two", 3 },
        { QString("no") + QChar(0x00A0) + "break", 2 },
        { QString("line") + QChar(0x2028) + "sep" + QChar(0x2029) + "para", 3 },
        { QString("next") + QChar(0x0085) + "line", 2 },
        { QString("em") + QChar(0x2003) + "space" + QChar(0x3000) + "ideo", 3 },
        { QString("zero") + QChar(0x200B) + "width", 1 }, // not white space
        { QString::fromUtf8("caf\u00e9 \xF0\x9F\x98\x80"), 2 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(TeleprompterLogic::words(c.text), c.words) << c.text.toStdString();
}

QString wordsOf(int n)
{
    QStringList list;
    for (int i = 0; i < n; ++i)
        list << "w";
    return list.join(' ');
}

TEST(TeleprompterLogicTest, ReadingTimeRoundsToWholeSecondsAndSplitsMinutes)
{
    // Seconds are words * 60 / perMinute, rounded before the minutes are split off: 149 words at
    // 150 take 59.6 s, which becomes 60 and so "1 min 0 s", never "60 s". Any script with words
    // shows at least 1 s, even where 0.4 s would round to 0. The 2.5 s case tells rounding away
    // from zero (3) from rounding to even (2).
    const struct {
        int words;
        double perMinute;
        std::optional<QString> label;
    } cases[] = {
        { 0, 150, std::nullopt },
        { 1, 150, "1 s" }, // 0.4 s
        { 2, 150, "1 s" }, // 0.8 s
        { 74, 150, "30 s" }, // 29.6 s
        { 73, 150, "29 s" }, // 29.2 s
        { 147, 150, "59 s" }, // 58.8 s
        { 148, 150, "59 s" }, // 59.2 s
        { 149, 150, "1 min 0 s" }, // 59.6 s
        { 150, 150, "1 min 0 s" },
        { 320, 150, "2 min 8 s" },
        { 1, 120, "1 s" }, // exactly 0.5 s
        { 3, 120, "2 s" }, // exactly 1.5 s rounds away from zero
        { 5, 120, "3 s" }, // 2.5 s
        { 7500, 150, "50 min 0 s" }, // no hours
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        EXPECT_EQ(TeleprompterLogic::readingTime(wordsOf(c.words), c.perMinute), c.label);
    }
    // Text that is not empty but holds no words gets no label either, just like 0 words above.
    EXPECT_EQ(TeleprompterLogic::readingTime("  \n\t ", 150), std::nullopt);
    EXPECT_EQ(TeleprompterLogic::readingTime("\n\n", 150), std::nullopt);
}

} // namespace

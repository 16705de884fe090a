/*
 * Runs TimersStore with a fake clock, a D-Bus session of its own, fake sound and haptic outputs,
 * and a notification server that is started only in the tests that want one. A test moves the
 * clock and calls tick, then looks at the settings, the sound engine, the activity center and the
 * notifications received. What arrives over the bus or from a real timer is awaited with
 * waitUntil; the rest can be checked at once.
 */
#include "media/SoundEngine.h"
#include "panel/LiveActivityCenter.h"
#include "platform/LocalNotifications.h"
#include "productivity/TimersStore.h"
#include "StoreTestSupport.h"
#include "support/DBusSession.h"
#include "support/TestEnvironment.h"
#include "support/fakes/FakeEventSound.h"
#include "support/fakes/FakeLoopingAudio.h"
#include "support/fakes/FakeNotificationServer.h"
#include "support/fakes/RecordingHapticSink.h"

#include <QSignalSpy>

namespace {

using testing::orvinta::waitUntil;

// Members are destroyed in reverse order, so the store goes before the center and the sound engine
// it was built on, and the server before its bus. Keep new members in an order that preserves
// this.
struct TimersStoreTest : testing::orvinta::StoreFixture {
    testing::orvinta::DBusSession bus;
    std::unique_ptr<testing::orvinta::FakeNotificationServer> server;
    std::shared_ptr<testing::orvinta::FakeEventSound> eventSound = std::make_shared<testing::orvinta::FakeEventSound>();
    std::shared_ptr<testing::orvinta::RecordingHapticSink> haptics = std::make_shared<testing::orvinta::RecordingHapticSink>();
    testing::orvinta::FakeLoopingAudio audio;
    SoundEngine sounds { audio };
    LiveActivityCenter center;
    std::unique_ptr<TimersStore> store;

    TimersStoreTest()
    {
        platform::Platform::install<platform::EventSound>(eventSound);
        platform::Platform::install<platform::HapticSink>(haptics);
        // The constructor body runs after the members are built, so the session bus already exists
        // when the notification service is created.
        platform::Platform::install<platform::LocalNotifications>(platform::LocalNotifications::createDefault());
    }

    // Without this call no notification server is on the bus, a state that the last test relies
    // on.
    void startServer()
    {
        server = std::make_unique<testing::orvinta::FakeNotificationServer>(bus.connection("fake-notifications"));
        ASSERT_TRUE(server->start());
    }

    TimersStore& open()
    {
        // A second call builds the new store from the current settings and then destroys the old
        // one, so references from an earlier call must not be used again.
        store = std::make_unique<TimersStore>(*defaults, sounds, center);
        return *store;
    }

    // Moves the clock by seconds and lets the ticker beat once.
    void advanceAndTick(double seconds)
    {
        // The store's own ticker waits in real time and is not woken by the fake clock, hence the
        // direct call to tick.
        clock->advance(qint64(seconds * 1000));
        store->tick();
    }

    QStringList summaries() const
    {
        QStringList out;
        // Needs startServer first, since server is null until then.
        for (const auto& n : server->received())
            out << n.summary + " | " + n.body;
        return out;
    }

    // Looked up at each call, because a test may install a new service halfway through.
    static platform::LocalNotifications& notifications() { return platform::Platform::get<platform::LocalNotifications>(); }
};

TEST_F(TimersStoreTest, AFinishedFocusIsCountedBeforeItsAlert)
{
    startServer();
    auto& timers = open();
    std::vector<qint64> sessionsAtBanner;
    // Takes down the session count at the moment the banner appears. A store that alerted first
    // and counted afterwards would leave a 0 here, although the final count would be right.
    QObject::connect(&center, &LiveActivityCenter::bannerChanged, [&] {
        if (center.banner())
            sessionsAtBanner.push_back(timers.sessionsToday());
    });
    timers.pomodoroStartPause();
    EXPECT_TRUE(timers.tickerRunning());
    // Half a second short of the 1500 s of a classic focus, so nothing may be announced yet.
    advanceAndTick(1499.5);
    EXPECT_TRUE(sessionsAtBanner.empty());
    advanceAndTick(0.5);
    // The notification travels over the bus, so the server has it only after events have been
    // processed.
    ASSERT_TRUE(waitUntil([&] { return !server->received().empty(); }));
    EXPECT_EQ(sessionsAtBanner, std::vector<qint64>({ 1 }));
    EXPECT_EQ(summaries(), QStringList({ "Focus session done | Nice work. Time for short break (5 min)." }));
    EXPECT_EQ(server->received().front().hints.value("sound-name").toString(), "message-new-instant");
    EXPECT_EQ(eventSound->played, QStringList({ "complete" }));
    EXPECT_EQ(haptics->taps, std::vector<platform::HapticPattern>({ platform::HapticPattern::LevelChange }));
    // The fake clock has not moved since the tick, so this measures from the end of the focus: the
    // flash must last more than two seconds.
    EXPECT_GT(center.flashUntil(), clock->now().addSecs(2));
    EXPECT_FALSE(timers.tickerRunning());

    timers.pomodoroStartPause();
    timers.pomodoroSkip();
    EXPECT_EQ(timers.sessionsToday(), 1) << "a skipped phase is not counted";
}

TEST_F(TimersStoreTest, BothTimersEndingInOneTickAlertPomodoroFirst)
{
    startServer();
    auto& timers = open();
    // 25 minutes equal a classic focus, so both timers end at 1500 s and a single tick finds them
    // both over.
    timers.countdownSetLength(25);
    timers.pomodoroStartPause();
    timers.countdownStartPause();
    advanceAndTick(1500);
    ASSERT_TRUE(waitUntil([&] { return server->received().size() == 2; }));
    EXPECT_EQ(summaries(),
        QStringList({ "Focus session done | Nice work. Time for short break (5 min).", "Timer done | Your countdown has finished." }));
    EXPECT_FALSE(timers.tickerRunning());
}

TEST_F(TimersStoreTest, TheTickerLivesWhileATimedTimerRuns)
{
    auto& timers = open();
    timers.stopwatchStartStop();
    EXPECT_FALSE(timers.tickerRunning()) << "the stopwatch needs no ticker";
    timers.countdownStartPause();
    EXPECT_TRUE(timers.tickerRunning());
    timers.countdownStartPause();
    EXPECT_TRUE(timers.tickerRunning()) << "a pause leaves it until its next beat";
    // Set up after the pause, so it sees only the last tick, which finds no timed timer running,
    // stops the ticker and still emits changed once.
    QSignalSpy changes(&timers, &TimersStore::changed);
    advanceAndTick(0.5);
    EXPECT_FALSE(timers.tickerRunning());
    EXPECT_EQ(changes.count(), 1);
}

// The ticker and the pill wake as the shown second turns: a millisecond after it, never between.
TEST_F(TimersStoreTest, TheSummaryChangesAsItsWholeSecondTurns)
{
    auto& timers = open();
    EXPECT_EQ(timers.msUntilSummaryChanges(clock->now()), std::nullopt);
    timers.stopwatchStartStop();
    EXPECT_EQ(timers.msUntilSummaryChanges(clock->now()), 1) << "00:00 becomes 00:01 just after the start";
    // The fake clock takes milliseconds. At 0.3 s the text 00:01 holds for another 700 ms, and the
    // wait ends one later.
    clock->advance(300);
    EXPECT_EQ(timers.msUntilSummaryChanges(clock->now()), 701);

    timers.countdownStartPause();
    const QString shown = *timers.activeSummary(clock->now());
    EXPECT_EQ(timers.msUntilSummaryChanges(clock->now()), 1001) << "the countdown comes first";
    // 599.001 s are left now, which still reads 10:00. One more millisecond makes it 599 and the
    // text 09:59, while the wait itself would end a millisecond after that.
    clock->advance(999);
    EXPECT_EQ(*timers.activeSummary(clock->now()), shown);
    EXPECT_EQ(timers.msUntilSummaryChanges(clock->now()), 2);
    clock->advance(1);
    EXPECT_NE(*timers.activeSummary(clock->now()), shown);

    QSignalSpy beats(&timers, &TimersStore::changed);
    ASSERT_TRUE(waitUntil([&] { return beats.count() > 0; })) << "the ticker beats with the clock standing still";
    EXPECT_TRUE(timers.tickerRunning());
}

TEST_F(TimersStoreTest, SummaryShowsOnlyARunningTimer)
{
    auto& timers = open();
    EXPECT_EQ(timers.activeSummary(clock->now()), std::nullopt);
    timers.pomodoroStartPause();
    // 1499.8 s are left and round up to 25:00.
    EXPECT_EQ(timers.activeSummary(clock->now().addMSecs(200)), "25:00");
    timers.pomodoroStartPause();
    EXPECT_EQ(timers.activeSummary(clock->now()), std::nullopt) << "paused, though time is left";
    timers.countdownStartPause();
    EXPECT_EQ(timers.activeSummary(clock->now().addSecs(60)), "09:00");
    timers.countdownStartPause();
    timers.stopwatchStartStop();
    // The summary shows the stopwatch with the text that rounds up, so 0.3 s already reads 00:01.
    EXPECT_EQ(timers.activeSummary(clock->now().addMSecs(300)), "00:01");
}

TEST_F(TimersStoreTest, TheFocusSoundPlaysOnlyWhileFocusRunsAndOnlyWhatTheStoreStarted)
{
    auto& timers = open();
    timers.setFocusSound("rain");
    EXPECT_TRUE(sounds.active().isEmpty()) << "nothing plays before focus starts";
    timers.pomodoroStartPause();
    EXPECT_EQ(sounds.active(), QSet<QString>({ "rain" }));
    timers.pomodoroStartPause();
    EXPECT_TRUE(sounds.active().isEmpty());
    timers.pomodoroStartPause();
    EXPECT_EQ(sounds.active(), QSet<QString>({ "rain" }));

    // During a running focus a new choice takes effect at once: rain stops and ocean starts
    // without a pause in between.
    timers.setFocusSound("ocean");
    EXPECT_EQ(sounds.active(), QSet<QString>({ "ocean" }));
    timers.setFocusSound("");
    EXPECT_TRUE(sounds.active().isEmpty());
    timers.setFocusSound("rain");
    EXPECT_EQ(sounds.active(), QSet<QString>({ "rain" }));

    // The clock has stood still through all the pauses above, so the full 1500 s are still needed
    // to end the focus.
    advanceAndTick(1500);
    EXPECT_TRUE(sounds.active().isEmpty()) << "focus ended";
    timers.pomodoroStartPause();
    EXPECT_TRUE(sounds.active().isEmpty()) << "breaks play no sound";
}

TEST_F(TimersStoreTest, ARoomTheUserWasPlayingIsLeftAlone)
{
    auto& timers = open();
    // Playing before the focus starts, so the store does not take the room as its own: neither a
    // pause nor the end of the focus may stop it.
    sounds.toggle("forest");
    timers.setFocusSound("forest");
    timers.pomodoroStartPause();
    timers.pomodoroStartPause();
    EXPECT_EQ(sounds.active(), QSet<QString>({ "forest" }));
    timers.pomodoroStartPause();
    advanceAndTick(1500);
    EXPECT_EQ(sounds.active(), QSet<QString>({ "forest" }));

    // A room the store started and the user then stopped is not turned back on.
    timers.setFocusSound("rain");
    // The focus above has ended and the engine waits in a break, so one skip is needed to get back
    // to a focus, where rain can start.
    timers.pomodoroSkip();
    timers.pomodoroStartPause();
    EXPECT_TRUE(sounds.active().contains("rain"));
    // Stops rain by the user's hand. A toggle flips the state, so a reset that blindly toggled
    // rain would start it again. Forest is still playing, which is why the checks look for rain
    // alone.
    sounds.toggle("rain");
    timers.pomodoroReset();
    EXPECT_FALSE(sounds.active().contains("rain"));
}

TEST_F(TimersStoreTest, DayCountersStartAgainAfterMidnight)
{
    // Days are counted in the system time zone. Noon leaves room for a whole focus before the date
    // changes.
    clock->set(QDateTime(QDate(2026, 3, 14), QTime(12, 0), QTimeZone::systemTimeZone()));
    auto& timers = open();
    timers.setGlasses(3);
    timers.pomodoroStartPause();
    advanceAndTick(1500);
    EXPECT_EQ(timers.glasses(), 3);
    EXPECT_EQ(timers.sessionsToday(), 1);

    // No tick comes in between: the getters themselves answer 0 for a count that belongs to
    // another day, and leave the stored number alone.
    clock->set(QDateTime(QDate(2026, 3, 15), QTime(0, 0, 1), QTimeZone::systemTimeZone()));
    EXPECT_EQ(timers.glasses(), 0);
    EXPECT_EQ(timers.sessionsToday(), 0);
    EXPECT_EQ(defaults->intValue("water_count", -1), 3) << "yesterday's number stays stored";
    // Writing is what replaces yesterday's number: -1 is raised to 0 and stored together with the
    // new day.
    timers.setGlasses(-1);
    EXPECT_EQ(defaults->intValue("water_count", -1), 0);
    EXPECT_EQ(defaults->stringValue("water_day", ""), "2026-03-15");
}

TEST_F(TimersStoreTest, PresetsComeFromTheSettingAndWaitWhileRunning)
{
    defaults->setString("pomodoro_preset", "deep");
    // A deep focus lasts 90 minutes, or 5400 s. The setting is read as a store is created, so the
    // changed value below needs a new one.
    EXPECT_EQ(open().pomodoro().pausedRemaining, 5400);
    defaults->setString("pomodoro_preset", "Deep");
    auto& timers = open();
    EXPECT_EQ(timers.pomodoro().preset, PomodoroPreset::Classic);
    EXPECT_EQ(defaults->stringValue("pomodoro_preset", ""), "Deep") << "not written back at creation";
    timers.pomodoroStartPause();
    // The running engine keeps Classic, yet the choice is saved, so a store created later starts
    // with it.
    timers.pomodoroSetPreset(PomodoroPreset::Extended);
    EXPECT_EQ(timers.pomodoro().preset, PomodoroPreset::Classic);
    EXPECT_EQ(defaults->stringValue("pomodoro_preset", ""), "extended");
}

TEST_F(TimersStoreTest, TheWaterReminderKeepsOneRequestAndComesBackAfterARestart)
{
    startServer();
    auto& timers = open();
    const auto waterRequests = [] {
        int n = 0;
        // Counts matches rather than looking for one, so that a second request left beside the
        // first would show up.
        for (const auto& r : notifications().pending())
            n += r.identifier == "orvinta.water";
        return n;
    };
    timers.setWaterReminder(true);
    ASSERT_TRUE(waitUntil([&] { return waterRequests() == 1; }));
    timers.setWaterReminder(true);
    // Switching on again removes the old request at once, but the new one appears only after
    // events have been processed. In between there is none, and at no time are there two.
    EXPECT_EQ(waterRequests(), 0) << "removed before the new one is added";
    ASSERT_TRUE(waitUntil([&] { return waterRequests() == 1; }));
    const auto request = notifications().pending().first();
    EXPECT_EQ(request.title, "Water break");
    EXPECT_EQ(request.body, "Time for a glass of water.");
    EXPECT_EQ(request.intervalSeconds, 1800);
    EXPECT_TRUE(defaults->boolValue("water_reminder", false));

    // A restart just before the next half hour: the request is re-armed on its cadence and fires.
    platform::JsonFileStore::flushAll();
    // This is 100 ms before the first half hour after the anchor, so the real wait stays short.
    // The flush above has to come first, because the new service knows only what was saved.
    clock->set(request.anchor.addMSecs(1800 * 1000 - 100));
    platform::Platform::install<platform::LocalNotifications>(platform::LocalNotifications::createDefault());
    ASSERT_EQ(notifications().pending().size(), 1);
    // An unchanged anchor keeps the old rhythm. Counting afresh from the restart would put the
    // reminder off by another half hour.
    EXPECT_EQ(notifications().pending().first().anchor, request.anchor);
    ASSERT_TRUE(waitUntil([&] { return !server->received().empty(); }));
    EXPECT_EQ(summaries(), QStringList({ "Water break | Time for a glass of water." }));
    // Asks the notification server to play no sound of its own for this notification.
    EXPECT_TRUE(server->received().front().hints.value("suppress-sound").toBool());

    timers.setWaterReminder(false);
    EXPECT_EQ(waterRequests(), 0);
    platform::JsonFileStore::flushAll();
    // One more new service shows that the removal was saved too and not just made in memory.
    platform::Platform::install<platform::LocalNotifications>(platform::LocalNotifications::createDefault());
    EXPECT_TRUE(notifications().pending().isEmpty());
}

TEST_F(TimersStoreTest, WithoutANotificationServerTheReminderSwitchesItselfOff)
{
    auto& timers = open();
    // With no server on the bus the reminder cannot be set up. The call returns first; the flag
    // and the setting go back to off later, so the test has to wait for it.
    timers.setWaterReminder(true);
    ASSERT_TRUE(waitUntil([&] { return !timers.waterReminder(); }));
    EXPECT_FALSE(defaults->boolValue("water_reminder", true));
    EXPECT_TRUE(notifications().pending().isEmpty());

    // Alerts still sound, tap and show in the notch.
    timers.countdownSetLength(1);
    timers.countdownStartPause();
    // The countdown's end must still reach the sound and the banner, which do not depend on a
    // notification server.
    advanceAndTick(60);
    EXPECT_EQ(eventSound->played, QStringList({ "complete" }));
    EXPECT_TRUE(waitUntil([&] { return center.banner() == "Timer done"; }));
    EXPECT_EQ(center.bannerIcon(), "timer");
}

} // namespace

/*
 * Tests the engine that loops room sounds, fades them in and out and ends them with a sleep timer.
 * Two kinds of time are in play. Fade levels and the timer's remaining time follow a fake clock
 * that the tests move, and the timer's tick is mostly called by hand; the pause after switching a
 * room off comes in real time, so tests wait for it. The fake players record each fade as target
 * level and seconds, which lets a test check what the engine asked for as well as the level
 * reached.
 */
#include "media/SoundEngine.h"

#include "platform/Platform.h"
#include "support/TestEnvironment.h"
#include "support/fakes/FakeClock.h"
#include "support/fakes/FakeLoopingAudio.h"

#include <QSignalSpy>
#include <QTest>
#include <gmock/gmock.h>

using testing::orvinta::FakeClock;
using testing::orvinta::FakeLoopingAudio;
using testing::orvinta::FakeLoopingPlayer;
using Fade = FakeLoopingPlayer::Fade;

namespace {

class SoundEngineTest : public ::testing::Test {
protected:
    // The engine is a member and is built before this runs, so it has to look the clock up when it
    // needs the time, not keep one from its construction.
    void SetUp() override { platform::Platform::install<platform::Clock>(clock); }

    // The engine knows its loops as "room_" plus the room's id. The tests call this only after
    // switching the room on, when its player has been made.
    FakeLoopingPlayer& player(const QString& id) { return *audio.player("room_" + id); }
    // Calls the slot by name at run time, so the compiler will not notice if the slot is renamed.
    // It runs directly, as the engine lives on the same thread.
    void tick() { QMetaObject::invokeMethod(&engine, "sleepTimerTick"); }
    // Moves the clock so that `seconds` remain of a timer started at `start` for `minutes`.
    void leave(const QDateTime& start, int minutes, double seconds)
    {
        // With 15 minutes and 10.5 seconds left the clock goes to 900 - 10.5 = 889.5 s after the
        // start. A negative value puts it past the end.
        clock->set(start.addMSecs(qint64((minutes * 60 - seconds) * 1000)));
    }

    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    // Declared before the engine, which is given a reference to it, and so destroyed after it.
    FakeLoopingAudio audio;
    SoundEngine engine { audio };
};

TEST_F(SoundEngineTest, OffersTheEightRoomsInTileOrder)
{
    QStringList ids;
    for (const SoundRoom& room : SoundEngine::rooms())
        ids << room.id;
    EXPECT_EQ(ids, QStringList({ "rain", "ocean", "wind", "fire", "forest", "lofi", "crickets", "noise" }));
    // The id and the shown name differ for this room: code switches "crickets", the tile says
    // "Night".
    EXPECT_EQ(SoundEngine::rooms().at(6), (SoundRoom { "crickets", "Night", "moon.stars.fill" }));
    EXPECT_EQ(engine.volume(), 0.6);
    EXPECT_TRUE(engine.active().isEmpty());
    EXPECT_EQ(engine.minutesLeft(), std::nullopt);
}

TEST_F(SoundEngineTest, SwitchingOnStartsTheLoopSilentAndFadesUpToTheVolume)
{
    QSignalSpy changed(&engine, &SoundEngine::activeChanged);
    engine.toggle("rain");
    auto& rain = player("rain");
    EXPECT_TRUE(engine.active().contains("rain"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(rain.playing);
    // The fade goes to the engine's volume of 0.6 within 0.8 s. Halfway, at 400 ms, the level is
    // 0.6 × 0.5 = 0.3.
    EXPECT_EQ(rain.fades, std::vector<Fade>({ { 0.6, 0.8 } }));
    EXPECT_DOUBLE_EQ(rain.volume(), 0.0);
    clock->advance(400);
    EXPECT_NEAR(rain.volume(), 0.3, 1e-9);
    clock->advance(400);
    EXPECT_DOUBLE_EQ(rain.volume(), 0.6);
}

TEST_F(SoundEngineTest, SwitchingOffLeavesActiveAtOnceAndPausesAfterTheFade)
{
    engine.toggle("ocean");
    clock->advance(1000);
    engine.toggle("ocean");
    auto& ocean = player("ocean");
    EXPECT_FALSE(engine.active().contains("ocean"));
    EXPECT_EQ(ocean.fades.back(), (Fade { 0.0, 0.8 }));
    // The room is off for the user at once, but its loop has to run on until the fade is over, or
    // the sound would be cut short.
    EXPECT_TRUE(ocean.playing);
    ASSERT_TRUE(testing::orvinta::waitUntil([&] { return !ocean.playing; }, 3000));
    EXPECT_EQ(ocean.pauses, 1);
}

TEST_F(SoundEngineTest, SwitchingBackOnWithinTheFadeKeepsPlayingAndFadesUpFromWhereItWas)
{
    engine.toggle("wind");
    clock->advance(1000);
    engine.toggle("wind");
    // The first second completed the fade up to 0.6; 400 ms into the 0.8 s fade down leaves 0.3.
    // Switching on again must start from there, since a jump to 0 or 0.6 would be heard.
    clock->advance(400);
    auto& wind = player("wind");
    EXPECT_NEAR(wind.volume(), 0.3, 1e-9);
    engine.toggle("wind");
    EXPECT_NEAR(wind.volume(), 0.3, 1e-9);
    EXPECT_DOUBLE_EQ(wind.target(), 0.6);
    // Past the moment the pause would have come.
    QTest::qWait(1100);
    EXPECT_TRUE(wind.playing);
    EXPECT_EQ(wind.pauses, 0);
    // The loop was never paused, so it is not started a second time either; the pause that was due
    // has been dropped.
    EXPECT_EQ(wind.plays, 1);
}

TEST_F(SoundEngineTest, SwitchingOnAgainResumesThePausedLoopFromSilence)
{
    engine.toggle("fire");
    engine.toggle("fire");
    auto& fire = player("fire");
    ASSERT_TRUE(testing::orvinta::waitUntil([&] { return !fire.playing; }, 3000));
    engine.toggle("fire");
    EXPECT_TRUE(fire.playing);
    EXPECT_EQ(fire.plays, 2);
    // The paused player is kept and started again, not made anew.
    EXPECT_EQ(audio.made, 1);
    EXPECT_DOUBLE_EQ(fire.volume(), 0.0);
    EXPECT_DOUBLE_EQ(fire.target(), 0.6);
}

TEST_F(SoundEngineTest, ARoomWithoutASoundDoesNothing)
{
    audio.missing << "room_lofi";
    QSignalSpy changed(&engine, &SoundEngine::activeChanged);
    engine.toggle("lofi");
    EXPECT_TRUE(engine.active().isEmpty());
    EXPECT_EQ(changed.count(), 0);
    // A failed load is not remembered: once the sound exists, the next switch finds it.
    audio.missing.clear();
    engine.toggle("lofi");
    EXPECT_TRUE(engine.active().contains("lofi"));
}

TEST_F(SoundEngineTest, VolumeReachesPlayingRoomsAtOnceButNotSilencedOnes)
{
    engine.toggle("rain");
    engine.toggle("forest");
    // Now the forest is fading out but its loop still plays. A new volume must skip it, or it
    // would become audible again although it is off.
    engine.toggle("forest");
    QSignalSpy changed(&engine, &SoundEngine::volumeChanged);
    engine.setVolume(0.25);
    EXPECT_EQ(changed.count(), 1);
    // No time has passed on the clock, so the level was set directly, without a fade.
    EXPECT_DOUBLE_EQ(player("rain").volume(), 0.25);
    EXPECT_DOUBLE_EQ(player("forest").target(), 0.0);
    engine.setVolume(1.7);
    EXPECT_DOUBLE_EQ(engine.volume(), 1.0);
    // Values above 1 are cut to 1, but one that is not a number has no nearest limit and is
    // ignored, so the 1.0 from before stays.
    engine.setVolume(std::nan(""));
    EXPECT_DOUBLE_EQ(engine.volume(), 1.0);
}

TEST_F(SoundEngineTest, MinutesLeftRoundsUp)
{
    const QDateTime start = clock->now();
    QSignalSpy changed(&engine, &SoundEngine::minutesLeftChanged);
    engine.setTimer(15);
    EXPECT_EQ(engine.minutesLeft(), 15);
    struct Case {
        double secondsLeft;
        int minutes;
    };
    // 840.5 s is just over 14 minutes and shows as 15, exactly 840 s as 14. Down to the last
    // fraction of a second it shows 1, not 0. The signal comes only when the shown minute changes,
    // not with each tick.
    for (const Case c : { Case { 899, 15 }, Case { 840.5, 15 }, Case { 840, 14 }, Case { 60.5, 2 }, Case { 60, 1 },
             Case { 59.2, 1 }, Case { 0.4, 1 } }) {
        leave(start, 15, c.secondsLeft);
        tick();
        EXPECT_EQ(engine.minutesLeft(), c.minutes) << c.secondsLeft << " s left";
    }
    EXPECT_EQ(changed.count(), 4); // 15, 14, 2, 1
}

TEST_F(SoundEngineTest, TheFinalFadeStartsWithTenSecondsLeftAndTheEndStopsEveryRoom)
{
    const QDateTime start = clock->now();
    engine.toggle("rain");
    engine.toggle("noise");
    engine.setTimer(15);
    leave(start, 15, 10.5);
    tick();
    // The only fade so far is the one from switching on; 10.5 s is still too early.
    EXPECT_EQ(player("rain").fades.size(), 1u);
    leave(start, 15, 9.6);
    tick();
    // The fade takes the time that is really left, not a fixed ten seconds, so silence and the end
    // of the timer coincide.
    EXPECT_EQ(player("rain").fades.back(), (Fade { 0.0, 9.6 }));
    EXPECT_EQ(player("noise").fades.back(), (Fade { 0.0, 9.6 }));
    // Volume changes wait while the rooms fade out.
    engine.setVolume(0.9);
    EXPECT_DOUBLE_EQ(player("rain").target(), 0.0);
    leave(start, 15, 0.3);
    tick();
    // Later ticks do not start the final fade again; a restart at each tick would keep changing
    // its course.
    EXPECT_EQ(player("rain").fades.size(), 2u);
    EXPECT_TRUE(player("rain").playing);

    QSignalSpy changed(&engine, &SoundEngine::activeChanged);
    leave(start, 15, -0.2);
    tick();
    EXPECT_TRUE(engine.active().isEmpty());
    // Both rooms leave in one change, and their loops are paused right away, with no further fade
    // to wait for.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(player("rain").playing);
    EXPECT_FALSE(player("noise").playing);
    EXPECT_EQ(engine.minutesLeft(), std::nullopt);
    // A stopped timer no longer ticks anything.
    tick();
    EXPECT_EQ(engine.minutesLeft(), std::nullopt);
}

TEST_F(SoundEngineTest, AShortFinalFadeLastsAtLeastOneSecond)
{
    const QDateTime start = clock->now();
    engine.toggle("wind");
    engine.setTimer(1);
    leave(start, 1, 0.4);
    tick();
    // 0.4 s are left, but the fade is given a full second so that it does not sound like a cut.
    EXPECT_EQ(player("wind").fades.back(), (Fade { 0.0, 1.0 }));
}

TEST_F(SoundEngineTest, SwitchingOnDuringTheFinalFadeFadesItUpThenTheNextTickFadesAllOut)
{
    const QDateTime start = clock->now();
    engine.toggle("rain");
    engine.setTimer(15);
    leave(start, 15, 8);
    tick();
    engine.toggle("fire");
    EXPECT_EQ(player("fire").fades.back(), (Fade { 0.6, 0.8 }));
    // Switching a room on opens the final fade again, so this tick sends a new one to both rooms
    // with the 7 s now left, including the rain that was already fading.
    leave(start, 15, 7);
    tick();
    EXPECT_EQ(player("fire").fades.back(), (Fade { 0.0, 7.0 }));
    EXPECT_EQ(player("rain").fades.back(), (Fade { 0.0, 7.0 }));
}

// Changing or cancelling the timer in its last seconds gives the rooms their level back and
// makes the volume slider work again.
TEST_F(SoundEngineTest, ChangingOrCancellingTheTimerDuringTheFinalFadeRestoresTheVolume)
{
    // Runs once for cancelling and once for a new duration, each with its own engine so that the
    // second round starts clean.
    for (const std::optional<int> next : { std::optional<int>(), std::optional<int>(30) }) {
        FakeLoopingAudio localAudio;
        SoundEngine local { localAudio };
        // Read in each round, because the previous one has moved the shared clock.
        const QDateTime start = clock->now();
        local.toggle("ocean");
        local.setTimer(15);
        leave(start, 15, 5);
        // The tick helper reaches only the fixture's engine, so the local one is called directly.
        QMetaObject::invokeMethod(&local, "sleepTimerTick");
        auto& ocean = *localAudio.player("room_ocean");
        ASSERT_DOUBLE_EQ(ocean.target(), 0.0);

        local.setTimer(next);
        EXPECT_EQ(ocean.fades.back(), (Fade { 0.6, 0.8 }));
        EXPECT_EQ(local.minutesLeft(), next);
        EXPECT_TRUE(local.active().contains("ocean"));
        local.setVolume(0.2);
        // The slider acts at once again, which shows that the final fade's block on volume changes
        // is gone and not just its target.
        EXPECT_DOUBLE_EQ(ocean.volume(), 0.2);
    }
}

TEST_F(SoundEngineTest, PickingAnotherDurationRestartsTheTimerFromTheFullLength)
{
    const QDateTime start = clock->now();
    engine.setTimer(15);
    leave(start, 15, 300);
    tick();
    EXPECT_EQ(engine.minutesLeft(), 5);
    engine.setTimer(30);
    EXPECT_EQ(engine.minutesLeft(), 30);
    // Twenty minutes after the second choice ten are left. Counted from the first start, which was
    // ten minutes earlier, it would be none.
    clock->advance(20 * 60 * 1000);
    tick();
    EXPECT_EQ(engine.minutesLeft(), 10);
}

TEST_F(SoundEngineTest, CancellingLeavesTheRoomsPlaying)
{
    engine.toggle("lofi");
    engine.setTimer(60);
    engine.setTimer(std::nullopt);
    EXPECT_EQ(engine.minutesLeft(), std::nullopt);
    EXPECT_TRUE(engine.active().contains("lofi"));
    EXPECT_TRUE(player("lofi").playing);
    // Far from the end there is no final fade to undo, so cancelling sends no fade at all.
    EXPECT_EQ(player("lofi").fades.size(), 1u);
}

// The real one-second timer: with no room on, it runs out and clears only itself.
TEST_F(SoundEngineTest, TheTimerTicksByItselfAndEndsWithNoRoomOn)
{
    QSignalSpy changed(&engine, &SoundEngine::activeChanged);
    engine.setTimer(15);
    // The clock is past the end but no tick is called by hand; the engine's own timer has to
    // notice it, and three seconds leave room for its one-second interval.
    clock->advance(15 * 60 * 1000);
    ASSERT_TRUE(testing::orvinta::waitUntil([&] { return !engine.minutesLeft(); }, 3000));
    EXPECT_EQ(changed.count(), 0);
}

} // namespace

/*
 * Tests the small card and the expanded lyrics view as real widgets, with mouse events and clicks,
 * over a NowPlayingService that reports one canned track. The fixture builds the view models and
 * records the seeks they send, so a drag or a tap can be followed from the widget through the
 * model to a position in seconds. The views must also register with the service while they are on
 * screen and let go when hidden or destroyed. Lyrics come from a local HTTP server whose request
 * count shows when the view asks for them.
 */
#include "media/AudioView.h"
#include "media/AudioViewModel.h"
#include "media/LyricsService.h"
#include "media/NowPlayingExpandedView.h"
#include "media/NowPlayingService.h"
#include "media/PlaybackProgressBar.h"
#include "media/SyncedLyricsView.h"
#include "platform/Defaults.h"
#include "platform/Platform.h"
#include "platform/SerialQueue.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestEnvironment.h"
#include "support/fakes/FakeClock.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <mutex>

using testing::orvinta::LoopbackHttpServer;
using testing::orvinta::waitUntil;

namespace {

// A now-playing service over one canned track, and a view model whose seeks are recorded.
class AudioViewsTest : public ::testing::Test {
protected:
    AudioViewsTest()
    {
        platform::Platform::install<platform::Clock>(clock);
        track.title = "Night Drive";
        track.artist = "Blue Lanterns";
        track.album = "Tides";
        track.bundle = "com.spotify.client";
        track.available = true;
        // Paused, so the position stays at 20 s however long a test takes. The lyrics test relies
        // on this to know which line is current.
        track.playing = false;
        track.duration = 200;
        track.elapsed = 20;
        NowPlayingService::Sources sources;
        sources.bridgeInfo = [this] {
            std::lock_guard lock(mutex);
            return track;
        };
        service = std::make_unique<NowPlayingService>(sources, "test.views");
        service->setInfo(track);
    }
    ~AudioViewsTest() override
    {
        // Queued work uses this fixture's mutex, track and seek list, so it has to finish before
        // they are destroyed and before the clock is taken out.
        service->queue().waitUntilIdle();
        platform::Platform::install<platform::Clock>(nullptr);
    }

    // Each view takes ownership of its model, so every call makes a new one on the shared service.
    // Just the controls needed for seeking are set; a test that presses play or skip has to add
    // the others.
    std::unique_ptr<AudioViewModel> makeModel()
    {
        AudioViewModel::Controls c;
        c.anyRunning = [] { return true; };
        c.seek = [this](double seconds) {
            std::lock_guard lock(mutex);
            seeks << seconds;
            return true;
        };
        return std::make_unique<AudioViewModel>(*service, c);
    }
    QList<double> takeSeeks()
    {
        // Waits before locking, because the recording lambda takes the same mutex on the queue.
        // Waiting with the lock held would deadlock.
        service->queue().waitUntilIdle();
        std::lock_guard lock(mutex);
        return std::exchange(seeks, {});
    }

    std::shared_ptr<testing::orvinta::FakeClock> clock = std::make_shared<testing::orvinta::FakeClock>();
    std::mutex mutex;
    NowPlayingInfo track;
    QList<double> seeks;
    std::unique_ptr<NowPlayingService> service;
};

} // namespace

TEST_F(AudioViewsTest, CardWatchesThePollerOnlyWhileShown)
{
    {
        AudioView card(makeModel());
        card.resize(380, 124);
        EXPECT_EQ(service->users(), 0);
        card.show();
        EXPECT_EQ(service->users(), 1);
        card.hide();
        EXPECT_EQ(service->users(), 0);
        card.show();
        EXPECT_EQ(service->users(), 1);
    }
    // Destroyed while on screen: its watch ends too.
    EXPECT_EQ(service->users(), 0);
}

TEST_F(AudioViewsTest, DraggingTheBarSeeksWhereTheDragEnds)
{
    AudioView card(makeModel());
    card.resize(380, 124);
    card.show();
    auto* bar = card.findChild<PlaybackProgressBar*>();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->isVisible());
    // The track is inset by the touch margin on both sides, so fractions are measured from its
    // left end over the width without the margins.
    const int left = PlaybackProgressBar::kTouchMargin;
    const int width = bar->width() - 2 * PlaybackProgressBar::kTouchMargin;
    const int y = PlaybackProgressBar::kTouchMargin + 1;

    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(left + width / 4, y));
    ASSERT_TRUE(bar->dragFraction().has_value());
    EXPECT_NEAR(*bar->dragFraction(), 0.25, 0.01);
    // Built by hand so that it reports the left button as held, which is what makes a move part of
    // a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(left + width / 2, y), bar->mapToGlobal(QPointF(left + width / 2, y)),
        Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(bar, &move);
    EXPECT_NEAR(*bar->dragFraction(), 0.5, 0.01);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(left + width / 2, y));
    EXPECT_FALSE(bar->dragFraction().has_value());
    const auto half = takeSeeks();
    // One seek for the whole gesture: press and move change just the shown fraction. Half of 200 s
    // is 100, and the 2 s of tolerance cover the rounding to whole pixels.
    ASSERT_EQ(half.size(), 1);
    EXPECT_NEAR(half.first(), 100, 2);

    // Past either end: the ends.
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(left + 2, y));
    // Released 50 pixels beyond the widget, so the fraction clamps to 1 and the seek goes to 200
    // s. The drag below ends at -50 and clamps to 0.
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(bar->width() + 50, y));
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(left + 2, y));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(-50, y));
    EXPECT_EQ(takeSeeks(), (QList<double> { 200, 0 }));
}

TEST_F(AudioViewsTest, ExpandedViewAsksForLyricsOnlyWhenTurnedOn)
{
    LoopbackHttpServer server;
    // Three timed lines at 0, 10 and 30 s. The first has no text but still counts as a line, so
    // "First" has index 1 and "Second" index 2.
    server.route("/api/get",
        { 200, R"({"syncedLyrics":"[00:00.00]\n[00:10.00]First\n[00:30.00]Second"})", "application/json", 0, {} });
    LyricsService lyrics(server.url("/"), 3000);
    // Each lyrics test has a settings file of its own, so the switch turned on in one does not
    // carry over to the other.
    platform::Defaults defaults(testing::orvinta::homeDir() + "/expanded-settings.json");
    NowPlayingExpandedView view(makeModel(), lyrics, defaults);
    view.resize(480, 178);
    view.show();
    EXPECT_EQ(service->users(), 1);

    // Off: the opt-in, and nothing leaves the machine.
    waitUntil([] { return false; }, 200);
    EXPECT_TRUE(server.requests().isEmpty());
    auto* turnOn = view.findChild<QPushButton*>();
    ASSERT_NE(turnOn, nullptr);
    EXPECT_EQ(turnOn->text(), "Turn on lyrics");
    EXPECT_TRUE(turnOn->isVisible());

    turnOn->click();
    EXPECT_TRUE(defaults.boolValue("lyrics_enabled", false));
    EXPECT_EQ(view.message(), "Looking for lyrics\u2026");
    ASSERT_TRUE(waitUntil([&] { return view.syncedLyrics()->isVisible(); }));
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(view.syncedLyrics()->lines().size(), 3);

    // At 20 s the line from 10 s is current; a tap on another line seeks to it.
    EXPECT_EQ(view.syncedLyrics()->current(), 1);
    // Row 2 starts at 30 s. The seek moves the service's position at once, but the highlighted
    // line follows later through the event loop, hence the wait below.
    QTest::mouseClick(view.syncedLyrics()->row(2), Qt::LeftButton);
    EXPECT_EQ(takeSeeks(), QList<double> { 30 });
    EXPECT_EQ(service->info().elapsed, 30);
    ASSERT_TRUE(waitUntil([&] { return view.syncedLyrics()->current() == 2; }));

    // Off and on again for the same track: the answer is kept, nothing is sent again.
    view.setLyricsEnabled(false);
    EXPECT_FALSE(view.syncedLyrics()->isVisible());
    view.setLyricsEnabled(true);
    EXPECT_TRUE(view.syncedLyrics()->isVisible());
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(server.requests().size(), 1);

    view.hide();
    EXPECT_EQ(service->users(), 0);
}

TEST_F(AudioViewsTest, ExpandedViewMessages)
{
    LoopbackHttpServer server;
    server.route("/api/get", { 200, R"({"instrumental":true})", "application/json", 0, {} });
    LyricsService lyrics(server.url("/"), 3000);
    platform::Defaults defaults(testing::orvinta::homeDir() + "/messages-settings.json");
    // Turned on before the view exists, so it looks for lyrics without a click.
    defaults.setBool("lyrics_enabled", true);
    NowPlayingExpandedView view(makeModel(), lyrics, defaults);
    view.resize(480, 178);
    view.show();
    EXPECT_TRUE(waitUntil([&] { return view.message() == "Instrumental"; }));

    // Available but without a title: the media controls work and nothing is playing, so the view
    // must drop the message of the previous track.
    NowPlayingInfo nothing;
    nothing.available = true;
    service->setInfo(nothing);
    EXPECT_TRUE(waitUntil([&] { return view.message() == "Play a song to see its lyrics."; }));
}

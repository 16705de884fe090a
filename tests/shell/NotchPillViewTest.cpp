#include "app/Animation.h"
#include "app/OutdatedMark.h"
#include "app/ThemeManager.h"
#include "media/NowPlayingService.h"
#include "media/SoundEngine.h"
#include "panel/DotMatrixScroller.h"
#include "panel/LiveActivityCenter.h"
#include "platform/Defaults.h"
#include "platform/Platform.h"
#include "productivity/TimersStore.h"
#include "shell/EqualizerBars.h"
#include "shell/NotchPillView.h"
#include "support/TestEnvironment.h"
#include "support/fakes/FakeClock.h"
#include "support/fakes/FakeLoopingAudio.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

using testing::orvinta::waitUntil;

namespace {

// 2026-03-14 13:05:00 UTC falls on an even quarter second since 2001, so a flash shows lit.
const QDateTime kStart(QDate(2026, 3, 14), QTime(13, 5), QTimeZone::utc());

NowPlayingInfo playingTrack()
{
    NowPlayingInfo info;
    info.title = "Song";
    info.artist = "Band";
    info.playing = true;
    info.available = true;
    return info;
}

struct NotchPillViewTest : ::testing::Test {
    std::shared_ptr<testing::orvinta::FakeClock> clock = std::make_shared<testing::orvinta::FakeClock>(kStart);
    platform::Defaults defaults { testing::orvinta::homeDir() + "/settings.json" };
    LiveActivityCenter center;
    ThemeManager themes { defaults };
    NowPlayingInfo reading;
    NowPlayingService nowPlaying { sources(), "orvinta.media.pill-test" };
    testing::orvinta::FakeLoopingAudio audio;
    SoundEngine sounds { audio };
    TimersStore timers { defaults, sounds, center };

    NotchPillViewTest() { platform::Platform::install<platform::Clock>(clock); }

    NowPlayingService::Sources sources()
    {
        NowPlayingService::Sources s;
        s.bridgeInfo = [this] { return reading; };
        s.playerSnapshot = [] { return std::nullopt; };
        s.bridgeArtwork = [] { return QImage(); };
        s.addressArtwork = [](const QString&) { return QImage(); };
        return s;
    }

    std::unique_ptr<NotchPillView> makePill(bool hardwareNotch = false)
    {
        auto pill = std::make_unique<NotchPillView>(190, 32, hardwareNotch,
            NotchPillView::Services { center, themes, defaults, nowPlaying, timers });
        pill->resize(190 + 312, 32 + 8);
        return pill;
    }

    // Lets the 0.2 s ease of the pill's shape reach its end, however long that takes here.
    static void settle(NotchPillView& pill)
    {
        const auto eases = pill.findChildren<Tween*>(Qt::FindDirectChildrenOnly);
        EXPECT_FALSE(eases.isEmpty());
        EXPECT_TRUE(waitUntil([&] {
            return std::all_of(eases.begin(), eases.end(), [](const Tween* t) { return std::abs(t->value() - t->target()) < 1e-9; });
        }));
    }
    static QImage settledPicture(NotchPillView& pill)
    {
        settle(pill);
        return pill.grab().toImage();
    }
};

} // namespace

TEST_F(NotchPillViewTest, HoldsOneUseOfThePollerOnlyInMusicAndNoneAndGivesItBackWhenReplaced)
{
    defaults.setString("live_activity", "music");
    auto pill = makePill();
    EXPECT_EQ(nowPlaying.users(), 0);
    pill->show();
    // The watch starts once the first frame is drawn, so reading the player does not delay it.
    EXPECT_TRUE(waitUntil([&] { return nowPlaying.users() == 1; }));

    defaults.setString("live_activity", "clock");
    EXPECT_EQ(nowPlaying.users(), 0);
    defaults.setString("live_activity", "none");
    EXPECT_EQ(nowPlaying.users(), 1);
    defaults.setString("live_activity", "music");
    EXPECT_EQ(nowPlaying.users(), 1);

    // A screen change builds a new pill and drops the old one: the count stays exact.
    auto replacement = makePill();
    replacement->show();
    EXPECT_TRUE(waitUntil([&] { return nowPlaying.users() == 2; }));
    pill.reset();
    EXPECT_EQ(nowPlaying.users(), 1);
    replacement.reset();
    EXPECT_EQ(nowPlaying.users(), 0);
}

TEST_F(NotchPillViewTest, AnotherWatcherKeepsThePollerWhenThePillGoesAway)
{
    nowPlaying.retain();
    {
        auto pill = makePill();
        pill->show();
        EXPECT_TRUE(waitUntil([&] { return nowPlaying.users() == 2; }));
    }
    EXPECT_EQ(nowPlaying.users(), 1);
    nowPlaying.release();
}

TEST_F(NotchPillViewTest, ASimulatedNotchIsAlwaysDrawnAndAHardwareNotchOnlyWhenExpanded)
{
    auto simulated = makePill(false);
    simulated->show();
    QImage picture = settledPicture(*simulated);
    EXPECT_EQ(picture.pixelColor(251, 10), QColor(Qt::black));   // the notch's middle
    EXPECT_EQ(picture.pixelColor(251 - 95 - 20, 10).alpha(), 0); // beside it: nothing
    EXPECT_EQ(picture.pixelColor(251, 35).alpha(), 0);           // below it

    auto hardware = makePill(true);
    hardware->show();
    picture = settledPicture(*hardware);
    EXPECT_EQ(picture.pixelColor(251, 10).alpha(), 0);

    defaults.setString("simulate_notch", "yes"); // wrong type reads as the default, true
    simulated->update();
    EXPECT_EQ(settledPicture(*simulated).pixelColor(251, 10), QColor(Qt::black));
    defaults.setBool("simulate_notch", false);
    EXPECT_EQ(settledPicture(*simulated).pixelColor(251, 10).alpha(), 0);
}

TEST_F(NotchPillViewTest, AFlashExpandsTheBareNotchAndBlinksInTheAccent)
{
    themes.setCurrentTheme(AppTheme::Neon);
    defaults.setString("live_activity", "revenue");
    auto pill = makePill(true);
    pill->show();
    center.flash(2.5);
    ASSERT_TRUE(waitUntil([&] { return center.flashUntil() == kStart.addMSecs(2500); }));
    EXPECT_DOUBLE_EQ(pill->targetGeometry(clock->now()).width, 190 + 39 + 39);

    QImage picture = settledPicture(*pill);
    const QRgb neon = AppThemes::accent(AppTheme::Neon).rgba();
    EXPECT_EQ(picture.pixel(251, 10), neon);
    EXPECT_EQ(picture.pixel(251 - 95 - 30, 10), neon); // the grown left side

    clock->advance(250); // the dark half of the blink
    pill->update();
    EXPECT_EQ(settledPicture(*pill).pixelColor(251, 10), QColor(Qt::black));

    clock->advance(2500); // the flash is over: nothing on a hardware notch
    pill->update();
    EXPECT_FALSE(pill->isDrawn(clock->now()));
    EXPECT_EQ(settledPicture(*pill).pixelColor(251, 10).alpha(), 0);
}

TEST_F(NotchPillViewTest, MessageScrollsAcrossBothSidesUntilABannerTakesOver)
{
    defaults.setString("live_activity", "message");
    defaults.setString("message_text", "");
    auto pill = makePill();
    pill->show();
    settle(*pill);
    const auto* scroller = pill->findChild<DotMatrixScroller*>();
    ASSERT_NE(scroller, nullptr);
    EXPECT_TRUE(scroller->isVisible());
    // An empty text still opens 150 on each side; the scroller spans them less its padding.
    EXPECT_EQ(scroller->width(), 190 + 300 + 12 - 28);
    EXPECT_EQ(scroller->text(), "");

    center.postBanner("+$5.00", 60, "dollarsign");
    ASSERT_TRUE(waitUntil([&] { return center.banner().has_value(); }));
    EXPECT_FALSE(scroller->isVisible());
    const auto geometry = pill->targetGeometry(clock->now());
    EXPECT_DOUBLE_EQ(geometry.left, 39);
    EXPECT_LT(geometry.right, 150);
    EXPECT_GT(geometry.right, 39);
}

TEST_F(NotchPillViewTest, PlayingTrackShowsTheEqualizerUnlessFullScreen)
{
    reading = playingTrack();
    auto pill = makePill();
    pill->show();
    const auto* bars = pill->findChild<EqualizerBars*>();
    ASSERT_NE(bars, nullptr);
    ASSERT_TRUE(waitUntil([&] { return bars->isVisible(); }));
    EXPECT_DOUBLE_EQ(pill->targetGeometry(clock->now()).width, 190 + 39 + 39);

    center.setFullscreenActive(true);
    EXPECT_FALSE(bars->isVisible());
    EXPECT_DOUBLE_EQ(pill->targetGeometry(clock->now()).width, 190);
}

TEST_F(NotchPillViewTest, ClockValueIsTwelveHour)
{
    defaults.setString("live_activity", "clock");
    auto pill = makePill();
    const auto state = pill->currentState(clock->now());
    ASSERT_TRUE(state.pillText.has_value());
    // The user's zone decides the hour; the form is always 12-hour "h:mm".
    EXPECT_TRUE(QRegularExpression("^(1[0-2]|[1-9]):[0-5][0-9]$").match(*state.pillText).hasMatch()) << state.pillText->toStdString();
    EXPECT_EQ(state.icon, "clock");
}

// A running timer's text changes once a second, and the change is drawn, whether the store's
// ticker announces it (countdown) or the pill keeps time itself (stopwatch, which has no ticker).
// The clock here stands still until moved. That nothing else is drawn meanwhile is a wake-up
// budget, measured by `make bench`.
TEST_F(NotchPillViewTest, ARunningTimerIsDrawnAgainWhenItsTextChanges)
{
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    };
    defaults.setString("live_activity", "timer");
    const std::pair<const char*, std::function<void()>> timersToRun[] = {
        { "countdown", [&] { timers.countdownStartPause(); } },
        { "stopwatch", [&] {
             timers.countdownStartPause();
             timers.stopwatchStartStop();
         } },
    };
    for (const auto& [what, run] : timersToRun) {
        SCOPED_TRACE(what);
        run();
        PaintCounter counter;
        auto pill = makePill();
        pill->installEventFilter(&counter);
        pill->show();
        ASSERT_TRUE(pill->currentState(clock->now()).pillText.has_value());
        settle(*pill);
        ASSERT_TRUE(waitUntil([&] { return counter.paints > 0; }));
        clock->advance(1); // the stopwatch's first second turns at once

        const QString before = *pill->currentState(clock->now()).pillText;
        const int paints = counter.paints;
        clock->advance(1000);
        EXPECT_NE(*pill->currentState(clock->now()).pillText, before);
        EXPECT_TRUE(waitUntil([&] { return counter.paints > paints; }));
    }
}

// A running countdown's second redraws only its digits: what is on screen then is what a whole
// drawing of the pill gives.
TEST_F(NotchPillViewTest, ASecondsRedrawLeavesWhatAWholeDrawingWould)
{
    defaults.setString("live_activity", "timer");
    timers.countdownSetLength(10);
    timers.countdownStartPause();
    auto pill = makePill();
    pill->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pill.get()));
    settle(*pill);
    // The pixels a whole drawing covers in full, on black, as a screen without a compositor shows
    // the pill: its window is cut to them. Beyond them, and under its smoothed edge, the pill
    // draws nothing of its own; a window's store there holds whatever memory it was given, which
    // differs from one build and one run to the next.
    const auto covered = [&](const QImage& picture) {
        const QImage drawing = pill->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage shown = picture.convertToFormat(QImage::Format_RGB32);
        QImage flat(picture.size(), QImage::Format_RGB32);
        flat.fill(Qt::black);
        for (int y = 0; y < flat.height(); ++y)
            for (int x = 0; x < flat.width(); ++x)
                if (qAlpha(drawing.pixel(x, y)) == 255)
                    flat.setPixel(x, y, shown.pixel(x, y));
        return flat;
    };
    const auto onScreen = [&] { return covered(pill->screen()->grabWindow(pill->winId()).toImage()); };
    const auto whole = [&] { return covered(pill->grab().toImage()); };
    ASSERT_TRUE(waitUntil([&] { return onScreen() == whole(); }));
    for (const char* next : { "09:59", "09:58" }) {
        clock->advance(1000);
        ASSERT_EQ(pill->currentState(clock->now()).pillText.value_or("none"), QString(next));
        EXPECT_TRUE(waitUntil([&] { return onScreen() == whole(); })) << next;
    }
}

// A revenue total kept over a failed read is drawn at the brightness every tool gives kept
// figures, and at full brightness again once a read succeeds.
TEST_F(NotchPillViewTest, AKeptRevenueTotalIsDrawnDimmed)
{
    defaults.setString("live_activity", "revenue");
    center.setRevenueToday("$88,888.88");
    auto pill = makePill();
    pill->show();
    // The brightest pixel of the value's column, right of the notch.
    const auto brightest = [&] {
        const QImage picture = settledPicture(*pill).convertToFormat(QImage::Format_ARGB32);
        const int from = (picture.width() + 190) / 2;
        int most = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = from; x < picture.width(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                most = std::max(most, int(c.lightness() * c.alphaF()));
            }
        return most;
    };
    const int current = brightest();
    EXPECT_GT(current, 230);
    center.setRevenueOutdated(true);
    const int kept = brightest();
    EXPECT_NEAR(kept, current * OutdatedMark::kOpacity, 20);
    center.setRevenueOutdated(false);
    EXPECT_EQ(brightest(), current);
}

// The typeface comes after start-up's first frame; a value already shown is measured again.
TEST_F(NotchPillViewTest, AShownValueFollowsANewTypeface)
{
    defaults.setString("live_activity", "clock");
    auto pill = makePill();
    pill->show();
    settle(*pill);
    const auto eases = pill->findChildren<Tween*>(Qt::FindDirectChildrenOnly);
    const auto widest = [&] {
        double w = 0;
        for (const Tween* t : eases)
            w = std::max(w, t->target());
        return w;
    };
    const double before = widest();
    const QFont font = QApplication::font();
    QFont wide = font;
    wide.setLetterSpacing(QFont::AbsoluteSpacing, 12);
    QApplication::setFont(wide);
    EXPECT_TRUE(waitUntil([&] { return widest() > before; }));
    EXPECT_DOUBLE_EQ(widest(), pill->targetGeometry(clock->now()).width);
    QApplication::setFont(font);
}

TEST(EqualizerBarsTest, BarsStayBetweenFourAndTheAmplitudeAboveIt)
{
    for (const bool compact : { true, false }) {
        const double amplitude = compact ? 7 : 12;
        const double step = compact ? 4.9 : 5.5;
        for (double t = 0; t < 3; t += 0.01) {
            const auto bars = EqualizerBars::bars(t, compact, 18);
            for (size_t k = 0; k < bars.size(); ++k) {
                EXPECT_GE(bars[k].height(), 4);
                EXPECT_LE(bars[k].height(), amplitude + 4);
                EXPECT_DOUBLE_EQ(bars[k].x(), double(k) * step);
                EXPECT_DOUBLE_EQ(bars[k].center().y(), 9);
            }
        }
    }
    EXPECT_DOUBLE_EQ(EqualizerBars::bars(0, true, 18)[0].height(), 7 * 0.5 + 4);
}

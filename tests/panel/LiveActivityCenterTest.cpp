#include "panel/LiveActivityCenter.h"
#include "panel/PanelHold.h"
#include "platform/DistantPast.h"
#include "platform/Platform.h"
#include "support/TestEnvironment.h"
#include "support/fakes/FakeClock.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <utility>

using testing::orvinta::FakeClock;
using testing::orvinta::waitUntil;

TEST(LiveActivityCenterTest, StartsWithTheDocumentedValues)
{
    LiveActivityCenter c;
    EXPECT_EQ(c.banner(), std::nullopt);
    EXPECT_EQ(c.flashUntil(), platform::distantPast());
    EXPECT_EQ(c.revenueToday(), "");
    EXPECT_EQ(c.liveVisitors(), std::nullopt);
    EXPECT_FALSE(c.panelOpen());
    EXPECT_EQ(c.panelSize, QSizeF(480, 300));
    EXPECT_DOUBLE_EQ(c.panelScale(), 1.0);
    EXPECT_EQ(c.notchSize(), QSizeF(190, 32));
    EXPECT_EQ(c.lastTabSwitch, platform::distantPast());
}

// Each owner gives back only its own hold: the panel is held while any owner still holds it.
TEST(LiveActivityCenterTest, HoldsAreCountedAndGivenBackByTheirOwners)
{
    LiveActivityCenter c;
    EXPECT_FALSE(c.heldOpen());
    {
        PanelHold dialog = c.holdOpen();
        PanelHold chooser = c.holdOpen();
        EXPECT_TRUE(c.heldOpen());
        chooser.release();
        EXPECT_TRUE(c.heldOpen()) << "the chooser's answer gave back the dialog's hold";
        chooser.release();
        EXPECT_TRUE(c.heldOpen()) << "a second give-back took another owner's hold";

        // Moved along with the work it belongs to, it is still one hold.
        PanelHold moved = std::move(dialog);
        dialog.release();
        EXPECT_TRUE(c.heldOpen()) << "the hold went with the move";

        // Taking a new hold in place of an old one gives the old one back.
        moved = c.holdOpen();
        PanelHold question = c.holdOpen();
        moved = PanelHold();
        EXPECT_TRUE(c.heldOpen());
        question.release();
        EXPECT_FALSE(c.heldOpen());
        moved = c.holdOpen();
    }
    EXPECT_FALSE(c.heldOpen()) << "a hold that goes out of scope is given back";

    // Shared by copies of a callback, it is given back once, when the last copy goes.
    auto shared = std::make_shared<PanelHold>(c.holdOpen());
    auto copy = shared;
    shared.reset();
    EXPECT_TRUE(c.heldOpen());
    copy.reset();
    EXPECT_FALSE(c.heldOpen());

    // A hold that outlives its notch state gives back nothing when it goes.
    auto gone = std::make_unique<LiveActivityCenter>();
    PanelHold late = gone->holdOpen();
    gone.reset();
    late.release();
}

TEST(LiveActivityCenterTest, BannerIsPostedLaterEvenOnTheMainThread)
{
    LiveActivityCenter c;
    QSignalSpy changed(&c, &LiveActivityCenter::bannerChanged);
    c.postBanner("+$5.00", 5, "dollarsign");
    EXPECT_EQ(c.banner(), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return c.banner() == QString("+$5.00"); }));
    EXPECT_EQ(c.bannerIcon(), "dollarsign");
    EXPECT_EQ(changed.count(), 1);
}

TEST(LiveActivityCenterTest, NewerBannerReplacesAndOutlivesTheOlderTimer)
{
    LiveActivityCenter c;
    QSignalSpy changed(&c, &LiveActivityCenter::bannerChanged);
    c.postBanner("Tea is ready", 0.1, "timer");
    c.postBanner("+$12.00", 0.6, "dollarsign");
    QElapsedTimer sinceNewer;
    sinceNewer.start();
    // Shown, replaced, cleared. The first post's timer fires first and finds another text, so
    // the newer banner stays its full time however late this thread looks.
    ASSERT_TRUE(waitUntil([&] { return changed.count() == 3; }));
    EXPECT_GE(sinceNewer.elapsed(), 550);
    EXPECT_FALSE(c.banner().has_value());
}

TEST(LiveActivityCenterTest, RepeatedTextIsClearedByTheLatestPostOnly)
{
    // Two sales of the same amount: the second banner must stay its full time.
    LiveActivityCenter c;
    QSignalSpy changed(&c, &LiveActivityCenter::bannerChanged);
    c.postBanner("+$5.00", 0.3, "dollarsign");
    c.postBanner("+$5.00", 0.6, "dollarsign");
    QElapsedTimer sinceSecond;
    sinceSecond.start();
    // Shown once, cleared once: by the second post's timer.
    ASSERT_TRUE(waitUntil([&] { return changed.count() == 2; }));
    EXPECT_GE(sinceSecond.elapsed(), 550);
    EXPECT_FALSE(c.banner().has_value());
}

TEST(LiveActivityCenterTest, ClearedBannerIsNoneNotEmptyText)
{
    LiveActivityCenter c;
    c.postBanner("", 0.05, "dollarsign");
    ASSERT_TRUE(waitUntil([&] { return c.banner() == QString(""); }));
    ASSERT_TRUE(waitUntil([&] { return !c.banner().has_value(); }));
    c.postBanner("Done", 0.05, "dollarsign");
    ASSERT_TRUE(waitUntil([&] { return c.banner().has_value(); }));
    ASSERT_TRUE(waitUntil([&] { return !c.banner().has_value(); }));
}

TEST(LiveActivityCenterTest, PostsFromOtherThreadsLandOnTheMainThread)
{
    LiveActivityCenter c;
    QSignalSpy changed(&c, &LiveActivityCenter::bannerChanged);
    std::thread worker([&] {
        c.postBanner("from a worker", 5, "dollarsign");
        c.flash(1);
    });
    worker.join();
    ASSERT_TRUE(waitUntil([&] { return c.banner() == QString("from a worker"); }));
    EXPECT_GT(c.flashUntil(), platform::distantPast());
}

TEST(LiveActivityCenterTest, FlashDeadlineIsTakenWhenTheBlockRunsAndReplacesTheOldOne)
{
    auto clock = std::make_shared<FakeClock>();
    platform::Platform::install<platform::Clock>(clock);
    const QDateTime start = clock->now();
    LiveActivityCenter c;

    c.flash(10);
    clock->advance(1000); // the deadline is measured when the queued block runs
    ASSERT_TRUE(waitUntil([&] { return c.flashUntil() != platform::distantPast(); }));
    EXPECT_EQ(c.flashUntil(), start.addMSecs(11000));

    // A shorter flash during a longer one shortens it.
    clock->advance(2000);
    c.flash(2.5);
    ASSERT_TRUE(waitUntil([&] { return c.flashUntil() == start.addMSecs(5500); }));

    // A nonsense duration means "no blink from now", never an overflow.
    c.flash(std::numeric_limits<double>::infinity());
    ASSERT_TRUE(waitUntil([&] { return c.flashUntil() == start.addMSecs(3000); }));
}

TEST(LiveActivityCenterTest, SettersNotifyOnlyOnChange)
{
    LiveActivityCenter c;
    QSignalSpy open(&c, &LiveActivityCenter::panelOpenChanged);
    QSignalSpy scale(&c, &LiveActivityCenter::panelScaleChanged);
    QSignalSpy visitors(&c, &LiveActivityCenter::liveVisitorsChanged);
    c.setPanelOpen(true);
    c.setPanelOpen(true);
    c.setPanelScale(0.85);
    c.setPanelScale(0.85);
    c.setLiveVisitors(0);
    c.setLiveVisitors(std::nullopt);
    EXPECT_EQ(open.count(), 1);
    EXPECT_EQ(scale.count(), 1);
    EXPECT_EQ(visitors.count(), 2);
}

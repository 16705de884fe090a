#include "media/VolumeView.h"

#include "app/AdaptiveSlider.h"
#include "app/PillSlider.h"
#include "app/SliderCard.h"
#include "app/ThemeManager.h"
#include "app/TileStyle.h"
#include "media/VolumeTool.h"
#include "platform/Defaults.h"
#include "platform/MainQueue.h"
#include "platform/Platform.h"
#include "platform/SerialQueue.h"
#include "platform/linux/sound/PulseOutputVolume.h"
#include "support/SilentSocketServer.h"
#include "support/TestEnvironment.h"
#include "support/fakes/FakeClock.h"
#include "support/fakes/FakeSystemLevels.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <atomic>
#include <gmock/gmock.h>

using testing::orvinta::FakeClock;
using testing::orvinta::FakeOutputVolume;

namespace {

// Lets the sound server's thread finish what it was asked and its answers reach the card.
void settle()
{
    platform::SerialQueue::named("orvinta.volume").waitUntilIdle();
    QCoreApplication::processEvents();
}

// An output that notes whether it was ever asked from the main thread.
class ThreadCheckingOutput : public platform::OutputVolume {
public:
    explicit ThreadCheckingOutput(std::shared_ptr<platform::OutputVolume> inner)
        : m_inner(std::move(inner))
    {
    }
    std::optional<double> get() override
    {
        note();
        return m_inner->get();
    }
    bool set(double volume) override
    {
        note();
        return m_inner->set(volume);
    }

    std::atomic<bool> askedOnMainThread { false };
    std::atomic<int> calls { 0 };

private:
    void note()
    {
        askedOnMainThread = askedOnMainThread || platform::MainQueue::isMainThread();
        ++calls;
    }
    std::shared_ptr<platform::OutputVolume> m_inner;
};

class VolumeViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::Platform::install<platform::Clock>(clock);
        platform::Platform::install<platform::OutputVolume>(output);
    }

    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<FakeOutputVolume> output = std::make_shared<FakeOutputVolume>();
    platform::Defaults defaults { testing::orvinta::homeDir() + "/settings.json" };
    ThemeManager themes { defaults };
};

TEST_F(VolumeViewTest, StartsFromTheSystemOrFromHalfWhenItCannotBeRead)
{
    output->level.reset();
    VolumeView unreadable(themes);
    settle();
    VolumeView stillUnreadable(themes);
    settle();
    EXPECT_DOUBLE_EQ(stillUnreadable.volume(), 50);
    EXPECT_DOUBLE_EQ(stillUnreadable.card()->slider()->value(), 50);
    output->level = 0.3;
    VolumeView readable(themes);
    settle();
    EXPECT_DOUBLE_EQ(readable.volume(), 30);
}

// A card built again (the Home tab builds its own each time) shows the level the last one knew
// from its first frame, rather than half way until the sound server answers.
TEST_F(VolumeViewTest, ANewCardStartsAtTheLastKnownLevel)
{
    output->level = 0.3;
    auto first = std::make_unique<VolumeView>(themes);
    first->show();
    settle();
    first.reset();
    VolumeView second(themes);
    EXPECT_DOUBLE_EQ(second.volume(), 30);
    EXPECT_DOUBLE_EQ(second.card()->slider()->value(), 30);

    // The user's own move is the level known from then on.
    second.show();
    settle();
    emit second.card()->slider()->valueEdited(70);
    VolumeView third(themes);
    EXPECT_DOUBLE_EQ(third.volume(), 70);
    settle();
    EXPECT_DOUBLE_EQ(third.volume(), 70);
}

TEST_F(VolumeViewTest, TheIconShowsSilenceBelowOnePercent)
{
    EXPECT_EQ(VolumeView::iconFor(0), "speaker.slash.fill");
    EXPECT_EQ(VolumeView::iconFor(0.99), "speaker.slash.fill");
    EXPECT_EQ(VolumeView::iconFor(1), "speaker.wave.3.fill");
    EXPECT_EQ(VolumeView::iconFor(100), "speaker.wave.3.fill");
}

TEST_F(VolumeViewTest, FollowsTheSystemPastTheDeadBandWithoutEchoingIt)
{
    output->level = 0.3;
    VolumeView view(themes);
    view.show();
    settle();
    output->level = 0.303;
    view.sync();
    settle();
    EXPECT_DOUBLE_EQ(view.volume(), 30);
    output->level = 0.305;
    view.sync();
    settle();
    EXPECT_DOUBLE_EQ(view.volume(), 30.5);
    EXPECT_DOUBLE_EQ(view.card()->slider()->value(), 30.5);
    // Moving the slider to the system's value is not the user's change: nothing is written and
    // the next change elsewhere shows at once.
    EXPECT_TRUE(output->writes.empty());
    output->level = 0.8;
    view.sync();
    settle();
    EXPECT_DOUBLE_EQ(view.volume(), 80);
    EXPECT_EQ(view.card()->slider()->icon(), "speaker.wave.3.fill");
    output->level = 0.0099;
    view.sync();
    settle();
    EXPECT_EQ(view.card()->slider()->icon(), "speaker.slash.fill");
    EXPECT_EQ(view.card()->slider()->pillSlider()->icon(), "speaker.slash.fill");
}

TEST_F(VolumeViewTest, TheUsersMoveIsWrittenAndHoldsPollingOffFor1point2Seconds)
{
    output->level = 0.3;
    VolumeView view(themes);
    view.show();
    settle();
    emit view.card()->slider()->valueEdited(70);
    settle();
    EXPECT_EQ(output->writes, std::vector<double>({ 0.7 }));
    output->level = 0.2;
    clock->advance(1200);
    view.sync();
    settle();
    EXPECT_DOUBLE_EQ(view.volume(), 70);
    clock->advance(1);
    view.sync();
    settle();
    EXPECT_DOUBLE_EQ(view.volume(), 20);
    EXPECT_EQ(output->writes.size(), 1u);
}

TEST_F(VolumeViewTest, WithoutAnOutputTheNoticeTakesTheSlidersPlace)
{
    output->level.reset();
    VolumeView view(themes);
    view.show();
    settle();
    EXPECT_FALSE(view.available());
    EXPECT_TRUE(view.notice()->isVisible());
    EXPECT_FALSE(view.card()->isVisible());
    QStringList texts;
    for (auto* label : view.notice()->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains("Volume control isn't available for this output"));

    output->level = 0.35;
    view.sync();
    settle();
    EXPECT_TRUE(view.available());
    EXPECT_TRUE(view.card()->isVisible());
    EXPECT_DOUBLE_EQ(view.volume(), 35);
}

TEST_F(VolumeViewTest, AMoveWhileTheOutputCannotBeReadIsStillTried)
{
    output->level = 0.5;
    VolumeView view(themes);
    view.show();
    settle();
    output->level.reset();
    view.sync();
    settle();
    view.setVolume(50.2);
    view.setVolume(50.1);
    settle();
    ASSERT_FALSE(output->writes.empty());
    EXPECT_EQ(output->writes.back(), 0.501);
}

TEST_F(VolumeViewTest, PollsOnlyWhileShown)
{
    output->level = 0.3;
    VolumeView view(themes);
    // Before it is on screen, nothing is written.
    settle();
    view.setVolume(90);
    settle();
    EXPECT_TRUE(output->writes.empty());
    view.show();
    settle();
    EXPECT_DOUBLE_EQ(view.volume(), 30);
    output->level = 0.45;
    EXPECT_TRUE(testing::orvinta::waitUntil([&] { return view.volume() == 45; }, 3000));
    view.hide();
    settle();
    const int reads = output->reads;
    QTest::qWait(1300);
    EXPECT_EQ(output->reads, reads);
}

// A sound server that takes the connection and never answers: the card opens at once with what
// it knew and takes the user's moves, the server is only ever asked off the main thread, and once
// it has been given up on the notice takes the slider's place.
TEST_F(VolumeViewTest, ASoundServerThatNeverAnswersHoldsNothingUp)
{
    testing::orvinta::SilentSocketServer silent;
    ASSERT_TRUE(silent.isListening());
    auto checked = std::make_shared<ThreadCheckingOutput>(
        std::make_shared<platform::PulseOutputVolume>("unix:" + QFile::encodeName(silent.path())));
    platform::Platform::install<platform::OutputVolume>(checked);

    VolumeView view(themes);
    view.show();
    EXPECT_DOUBLE_EQ(view.volume(), 50);
    view.setVolume(80);
    EXPECT_DOUBLE_EQ(view.card()->slider()->value(), 80);
    ASSERT_TRUE(testing::orvinta::waitUntil([&] { return !view.available(); }, 30000));
    EXPECT_GE(silent.connections(), 1);
    view.hide();
    settle();
    EXPECT_GE(checked->calls.load(), 1);
    EXPECT_FALSE(checked->askedOnMainThread.load());
}

TEST_F(VolumeViewTest, TheToolRecord)
{
    const AnyTool tool = VolumeTool::make();
    EXPECT_EQ(tool.id, "volume_tool");
    EXPECT_EQ(tool.name, "Volume");
}

} // namespace

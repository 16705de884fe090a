#include "media/VolumeView.h"

#include "app/AdaptiveSlider.h"
#include "app/PillSlider.h"
#include "app/SliderCard.h"
#include "app/ThemeManager.h"
#include "media/VolumeTool.h"
#include "platform/Defaults.h"
#include "platform/Platform.h"
#include "support/TestEnvironment.h"
#include "support/fakes/FakeClock.h"
#include "support/fakes/FakeSystemLevels.h"

#include <QTest>
#include <gmock/gmock.h>

using testing::orvinta::FakeClock;
using testing::orvinta::FakeOutputVolume;

namespace {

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
    output->level = 0.3;
    EXPECT_DOUBLE_EQ(VolumeView(themes).volume(), 30);
    output->level.reset();
    VolumeView unreadable(themes);
    EXPECT_DOUBLE_EQ(unreadable.volume(), 50);
    EXPECT_DOUBLE_EQ(unreadable.card()->slider()->value(), 50);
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
    output->level = 0.303;
    view.sync();
    EXPECT_DOUBLE_EQ(view.volume(), 30);
    output->level = 0.305;
    view.sync();
    EXPECT_DOUBLE_EQ(view.volume(), 30.5);
    EXPECT_DOUBLE_EQ(view.card()->slider()->value(), 30.5);
    // Moving the slider to the system's value is not the user's change: nothing is written and
    // the next change elsewhere shows at once.
    EXPECT_TRUE(output->writes.empty());
    output->level = 0.8;
    view.sync();
    EXPECT_DOUBLE_EQ(view.volume(), 80);
    EXPECT_EQ(view.card()->slider()->icon(), "speaker.wave.3.fill");
    output->level = 0.0099;
    view.sync();
    EXPECT_EQ(view.card()->slider()->icon(), "speaker.slash.fill");
    EXPECT_EQ(view.card()->slider()->pillSlider()->icon(), "speaker.slash.fill");
}

TEST_F(VolumeViewTest, TheUsersMoveIsWrittenAndHoldsPollingOffFor1point2Seconds)
{
    output->level = 0.3;
    VolumeView view(themes);
    view.show();
    emit view.card()->slider()->valueEdited(70);
    EXPECT_EQ(output->writes, std::vector<double>({ 0.7 }));
    output->level = 0.2;
    clock->advance(1200);
    view.sync();
    EXPECT_DOUBLE_EQ(view.volume(), 70);
    clock->advance(1);
    view.sync();
    EXPECT_DOUBLE_EQ(view.volume(), 20);
    EXPECT_EQ(output->writes.size(), 1u);
}

TEST_F(VolumeViewTest, WhenTheVolumeCannotBeReadEveryMoveIsTriedAndPollingLeavesTheSlider)
{
    output->level.reset();
    VolumeView view(themes);
    view.show();
    clock->advance(5000);
    view.sync();
    EXPECT_DOUBLE_EQ(view.volume(), 50);
    view.setVolume(50.2);
    view.setVolume(50.1);
    EXPECT_EQ(output->writes, std::vector<double>({ 0.502, 0.501 }));
}

TEST_F(VolumeViewTest, PollsOnlyWhileShown)
{
    output->level = 0.3;
    VolumeView view(themes);
    // Before it is on screen, nothing is written.
    view.setVolume(90);
    EXPECT_TRUE(output->writes.empty());
    view.show();
    EXPECT_DOUBLE_EQ(view.volume(), 30);
    output->level = 0.45;
    EXPECT_TRUE(testing::orvinta::waitUntil([&] { return view.volume() == 45; }, 3000));
    view.hide();
    const int reads = output->reads;
    QTest::qWait(1300);
    EXPECT_EQ(output->reads, reads);
}

TEST_F(VolumeViewTest, TheToolRecord)
{
    const AnyTool tool = VolumeTool::make();
    EXPECT_EQ(tool.id, "volume_tool");
    EXPECT_EQ(tool.name, "Volume");
}

} // namespace

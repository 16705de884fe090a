/*
 * Tests the brightness view against a fake backlight and a fake clock. The view reads the level as
 * a fraction, shows it as a percentage, and swaps its slider card for a notice while no level can
 * be read. Most tests call sync() themselves to run one poll at a chosen time, and one waits for
 * the view's own polling.
 */
#include "media/BrightnessView.h"

#include "app/AdaptiveSlider.h"
#include "app/SliderCard.h"
#include "app/ThemeManager.h"
#include "app/TileStyle.h"
#include "media/BrightnessTool.h"
#include "platform/Defaults.h"
#include "platform/Platform.h"
#include "support/TestEnvironment.h"
#include "support/fakes/FakeClock.h"
#include "support/fakes/FakeSystemLevels.h"

#include <QLabel>
#include <gmock/gmock.h>

using testing::orvinta::FakeBacklight;
using testing::orvinta::FakeClock;

namespace {

class BrightnessViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::Platform::install<platform::Clock>(clock);
        platform::Platform::install<platform::Backlight>(backlight);
    }
    // A widget counts as visible only when its parents are shown too, so the view must be shown
    // before this is asked.
    static bool showsNotice(const BrightnessView& view)
    {
        return view.notice()->isVisible() && !view.card()->isVisible();
    }

    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<FakeBacklight> backlight = std::make_shared<FakeBacklight>();
    platform::Defaults defaults { testing::orvinta::homeDir() + "/settings.json" };
    ThemeManager themes { defaults };
};

TEST_F(BrightnessViewTest, WithoutABacklightTheNoticeTakesTheSlidersPlace)
{
    backlight->level.reset();
    BrightnessView view(themes);
    view.show();
    EXPECT_FALSE(view.available());
    EXPECT_TRUE(showsNotice(view));
    // With no level ever read, the value stays at its starting 50.
    EXPECT_DOUBLE_EQ(view.brightness(), 50);
    QStringList texts;
    for (auto* label : view.notice()->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains("Brightness control isn't available for this display"));

    // A backlight that becomes readable brings the card back at the next poll.
    backlight->level = 0.8;
    view.sync();
    EXPECT_TRUE(view.available());
    EXPECT_FALSE(showsNotice(view));
    EXPECT_TRUE(view.card()->isVisible());
    EXPECT_DOUBLE_EQ(view.brightness(), 80);

    backlight->level.reset();
    view.sync();
    EXPECT_TRUE(showsNotice(view));
    // Losing the backlight keeps the last value read and does not go back to 50.
    EXPECT_DOUBLE_EQ(view.brightness(), 80);
}

TEST_F(BrightnessViewTest, TheUsersMoveIsWrittenAndPollingFollowsTheSystemAfterTheHold)
{
    backlight->level = 0.4;
    BrightnessView view(themes);
    view.show();
    EXPECT_TRUE(view.available());
    EXPECT_DOUBLE_EQ(view.card()->slider()->value(), 40);
    // Emits the slider's signal directly, standing in for a user's drag.
    emit view.card()->slider()->valueEdited(65);
    EXPECT_EQ(backlight->writes, std::vector<double>({ 0.65 }));
    backlight->level = 0.1;
    // After an edit, polls are ignored for a while so that the slider does not jump under the
    // user's hand. At 1000 ms the hold still keeps 65; at 1300 ms it is over and the system's 10
    // is taken.
    clock->advance(1000);
    view.sync();
    EXPECT_DOUBLE_EQ(view.brightness(), 65);
    clock->advance(300);
    view.sync();
    EXPECT_DOUBLE_EQ(view.brightness(), 10);
    // A change from 10 to 10.2 percent is too small to move the slider.
    backlight->level = 0.102;
    clock->advance(5000);
    view.sync();
    EXPECT_DOUBLE_EQ(view.brightness(), 10);
    // Following the system never writes back, so the user's edit remains the one write.
    EXPECT_EQ(backlight->writes.size(), 1u);
}

TEST_F(BrightnessViewTest, PollsByItselfWhileShown)
{
    backlight->level.reset();
    BrightnessView view(themes);
    view.show();
    backlight->level = 0.25;
    EXPECT_TRUE(testing::orvinta::waitUntil([&] { return view.available() && view.brightness() == 25; }, 3000));
}

TEST_F(BrightnessViewTest, TheToolRecord)
{
    const AnyTool tool = BrightnessTool::make();
    EXPECT_EQ(tool.id, "brightness_tool");
    EXPECT_EQ(tool.name, "Brightness");
}

} // namespace

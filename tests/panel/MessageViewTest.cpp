#include "app/TileStyle.h"
#include "panel/DotMatrix.h"
#include "panel/DotMatrixScroller.h"
#include "panel/LiveActivityCenter.h"
#include "panel/MessageSettings.h"
#include "panel/MessageTool.h"
#include "panel/MessageView.h"
#include "platform/Defaults.h"
#include "platform/Platform.h"
#include "support/TestEnvironment.h"
#include "support/fakes/FakeClock.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct MessageViewTest : ::testing::Test {
    platform::Defaults defaults { testing::orvinta::homeDir() + "/settings.json" };
    LiveActivityCenter center;
};

} // namespace

TEST_F(MessageViewTest, StartsFromTheDefaultsTheNotchUses)
{
    MessageView view(defaults, center);
    EXPECT_EQ(view.textField()->text(), "Ship it");
    EXPECT_EQ(view.textField()->placeholderText(), "Say anything…");
    EXPECT_EQ(view.animationPicker()->currentData().toString(), "wave");
    EXPECT_EQ(view.liveButton()->text(), "Show on notch");
    EXPECT_EQ(view.preview()->grid(), DotMatrix::grid("Ship it"));
    const QStringList labels { "None", "Bounce", "Wave", "Sparkle", "Pulse", "Rainbow" };
    ASSERT_EQ(view.animationPicker()->count(), labels.size());
    for (int i = 0; i < labels.size(); ++i)
        EXPECT_EQ(view.animationPicker()->itemText(i), labels[i]);
    EXPECT_EQ(MessageSettings::color(defaults), QColor::fromRgbF(1, 0.6f, 0.2f));
}

TEST_F(MessageViewTest, TypingAndPickingAreStoredAtOnce)
{
    MessageView view(defaults, center);
    view.textField()->clear();
    QTest::keyClicks(view.textField(), "Hello");
    EXPECT_EQ(defaults.stringValue("message_text", QString()), "Hello");
    EXPECT_EQ(view.preview()->grid(), DotMatrix::grid("Hello"));

    view.animationPicker()->setFocus();
    view.animationPicker()->activated(3);
    EXPECT_EQ(defaults.stringValue("message_anim", QString()), "sparkle");
}

TEST_F(MessageViewTest, AStoredAnimationThatIsNoneOfTheSixSelectsNothingAndScrollsAsWave)
{
    defaults.setString("message_anim", "Wave");
    MessageView view(defaults, center);
    EXPECT_EQ(view.animationPicker()->currentIndex(), -1);
    EXPECT_EQ(MessageSettings::animation(defaults), MessageAnimation::Wave);
}

TEST_F(MessageViewTest, ShowOnNotchReplacesAnyModeAndStopGoesToNone)
{
    defaults.setString("live_activity", "clock");
    MessageView view(defaults, center);
    QTest::mouseClick(view.liveButton(), Qt::LeftButton);
    EXPECT_EQ(defaults.stringValue("live_activity", QString()), "message");
    EXPECT_EQ(view.liveButton()->text(), "Stop");
    QTest::mouseClick(view.liveButton(), Qt::LeftButton);
    EXPECT_EQ(defaults.stringValue("live_activity", QString()), "none");
    EXPECT_EQ(view.liveButton()->text(), "Show on notch");
}

TEST_F(MessageViewTest, FlashBlinksThePillForTwoAndAHalfSeconds)
{
    auto clock = std::make_shared<testing::orvinta::FakeClock>();
    platform::Platform::install<platform::Clock>(clock);
    MessageView view(defaults, center);
    QTest::mouseClick(view.flashButton(), Qt::LeftButton);
    ASSERT_TRUE(testing::orvinta::waitUntil([&] { return center.flashUntil() == clock->now().addMSecs(2500); }));
}

TEST_F(MessageViewTest, StoredColourKeepsRedGreenBlueAndFallsBackToOrange)
{
    MessageSettings::storeColor(defaults, QColor::fromRgbF(0.25f, 0.5f, 0.75f, 0.3f));
    EXPECT_DOUBLE_EQ(defaults.doubleValue("message_r", 0), QColor::fromRgbF(0.25f, 0.5f, 0.75f).redF());
    EXPECT_NEAR(defaults.doubleValue("message_g", 0), 0.5, 1e-4);
    EXPECT_NEAR(defaults.doubleValue("message_b", 0), 0.75, 1e-4);
    EXPECT_EQ(MessageSettings::color(defaults).alphaF(), 1.0f);

    MessageSettings::storeColor(defaults, QColor());
    EXPECT_NEAR(defaults.doubleValue("message_r", 0), 1.0, 1e-4);
    EXPECT_NEAR(defaults.doubleValue("message_g", 0), 0.584, 1e-3);
    EXPECT_NEAR(defaults.doubleValue("message_b", 1), 0.0, 1e-4);
}

TEST(MessageToolTest, Identity)
{
    const AnyTool tool = MessageTool::make();
    EXPECT_EQ(tool.id, "message_tool");
    EXPECT_EQ(tool.name, "Message");
    std::unique_ptr<QWidget> tile(tool.view(nullptr));
    EXPECT_NE(dynamic_cast<MessageView*>(static_cast<TileStyle*>(tile.get())->content()), nullptr);
    EXPECT_EQ(static_cast<TileStyle*>(tile.get())->currentLook(), TileStyle::look(AppTheme::Minimal, 0.08, 10));
}

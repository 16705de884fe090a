/*
 * Tests the soundscape panel with a real engine behind it, so a click on a tile or chip is checked
 * by its effect on the engine, and a change in the engine by what the panel shows. Control runs
 * both ways: the view starts rooms, volume and timer, and it follows the engine's volume and
 * remaining minutes. A fake clock and ticks called by hand move the sleep timer.
 */
#include "media/SoundscapeView.h"

#include "app/AdaptiveSlider.h"
#include "app/ThemeManager.h"
#include "media/AmbientSoundTool.h"
#include "media/SoundEngine.h"
#include "platform/Defaults.h"
#include "platform/Platform.h"
#include "support/TestEnvironment.h"
#include "support/fakes/FakeClock.h"
#include "support/fakes/FakeLoopingAudio.h"

#include <QAbstractButton>
#include <QTest>
#include <gmock/gmock.h>

using testing::orvinta::FakeClock;
using testing::orvinta::FakeLoopingAudio;

namespace {

class SoundscapeViewTest : public ::testing::Test {
protected:
    void SetUp() override { platform::Platform::install<platform::Clock>(clock); }

    QStringList chipTexts(const SoundscapeView& view) const
    {
        QStringList texts;
        for (auto* chip : view.chips())
            texts << chip->text();
        return texts;
    }
    // Returns the minutes of the checked chip, not its position: 0 stands for "Off" and -1 for no
    // chip at all. It relies on the chips being in the same order as the timer choices.
    int checkedChip(const SoundscapeView& view) const
    {
        for (int i = 0; i < view.chips().size(); ++i)
            if (view.chips()[i]->isChecked())
                return SoundscapeView::timerChoices()[i];
        return -1;
    }
    void tick() { QMetaObject::invokeMethod(&engine, "sleepTimerTick"); }

    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    // The order of these members matters: the themes refer to the settings and the engine to the
    // audio, so each is built after what it uses and destroyed before it.
    platform::Defaults defaults { testing::orvinta::homeDir() + "/settings.json" };
    ThemeManager themes { defaults };
    FakeLoopingAudio audio;
    SoundEngine engine { audio };
};

TEST_F(SoundscapeViewTest, TilesSwitchTheirRooms)
{
    // Set before any click, because the loop is looked up when its room is switched on.
    audio.missing << "room_fire";
    SoundscapeView view(engine, themes);
    view.resize(360, 200);
    view.show();
    ASSERT_EQ(view.tiles().size(), 8);
    EXPECT_EQ(view.tiles()[6]->text(), "Night");
    // Tiles follow the engine's room order, so 0 is the rain and 3 the fire whose loop is missing.
    QTest::mouseClick(view.tiles()[0], Qt::LeftButton);
    EXPECT_EQ(engine.active(), QSet<QString>({ "rain" }));
    // A room whose loop cannot be loaded stays off.
    QTest::mouseClick(view.tiles()[3], Qt::LeftButton);
    EXPECT_EQ(engine.active(), QSet<QString>({ "rain" }));
    QTest::mouseClick(view.tiles()[0], Qt::LeftButton);
    EXPECT_TRUE(engine.active().isEmpty());
}

TEST_F(SoundscapeViewTest, TheSliderAndTheEngineShareTheVolume)
{
    SoundscapeView view(engine, themes);
    EXPECT_DOUBLE_EQ(view.volumeSlider()->value(), 0.6);
    // Stands in for a drag by the user. The signal alone must reach the engine; the slider's own
    // value is tested in the other direction below.
    emit view.volumeSlider()->valueEdited(0.3);
    EXPECT_DOUBLE_EQ(engine.volume(), 0.3);
    engine.setVolume(0.9);
    EXPECT_DOUBLE_EQ(view.volumeSlider()->value(), 0.9);
}

TEST_F(SoundscapeViewTest, ChipsStartTheTimerAndCountItsMinutesDown)
{
    const QDateTime start = clock->now();
    SoundscapeView view(engine, themes);
    EXPECT_EQ(chipTexts(view), QStringList({ "Off", "15m", "30m", "60m" }));
    EXPECT_EQ(checkedChip(view), 0);

    QTest::mouseClick(view.chips()[1], Qt::LeftButton);
    EXPECT_EQ(engine.minutesLeft(), 15);
    EXPECT_EQ(checkedChip(view), 15);
    // One minute into fifteen leaves 840 s, so the chosen chip reads 14m. The other chips keep
    // their full length.
    clock->set(start.addSecs(60));
    tick();
    EXPECT_EQ(chipTexts(view), QStringList({ "Off", "14m", "30m", "60m" }));

    // The chosen chip again: the timer is not restarted.
    QTest::mouseClick(view.chips()[1], Qt::LeftButton);
    // A restart would have put this back to 15.
    EXPECT_EQ(engine.minutesLeft(), 14);

    QTest::mouseClick(view.chips()[2], Qt::LeftButton);
    EXPECT_EQ(engine.minutesLeft(), 30);
    // The chip that was counting down gets its full label back as soon as another is chosen.
    EXPECT_EQ(chipTexts(view), QStringList({ "Off", "15m", "30m", "60m" }));

    QTest::mouseClick(view.chips()[0], Qt::LeftButton);
    EXPECT_EQ(engine.minutesLeft(), std::nullopt);
    EXPECT_EQ(checkedChip(view), 0);
}

TEST_F(SoundscapeViewTest, TheEndOfTheTimerSelectsOffAgain)
{
    const QDateTime start = clock->now();
    SoundscapeView view(engine, themes);
    engine.toggle("rain");
    view.setTimerChoice(15);
    // Exactly at the end, with 0 s left, the timer already counts as run out.
    clock->set(start.addSecs(15 * 60));
    tick();
    EXPECT_TRUE(engine.active().isEmpty());
    EXPECT_EQ(view.timerChoice(), 0);
    EXPECT_EQ(checkedChip(view), 0);
    EXPECT_EQ(chipTexts(view), QStringList({ "Off", "15m", "30m", "60m" }));
}

TEST_F(SoundscapeViewTest, ANewViewStartsWithTheTimerChoiceOff)
{
    // This timer was started without the view. The new view shows no choice and plain labels, but
    // it must not cancel the timer, which the last check makes sure of.
    engine.setTimer(30);
    SoundscapeView view(engine, themes);
    EXPECT_EQ(view.timerChoice(), 0);
    EXPECT_EQ(chipTexts(view), QStringList({ "Off", "15m", "30m", "60m" }));
    EXPECT_EQ(engine.minutesLeft(), 30);
}

TEST_F(SoundscapeViewTest, TheToolRecord)
{
    // The record is made without a view or an engine, so its id and name can be checked alone.
    const AnyTool tool = AmbientSoundTool::make();
    EXPECT_EQ(tool.id, "sound_tool");
    EXPECT_EQ(tool.name, "Sounds");
}

} // namespace

/*
 * Operates the timers view as a user would, with clicks and key presses, and checks its texts,
 * enabled states and settings as well as the store and sound engine behind it. Store and view
 * share one settings object, and the mode is taken from it as the view opens, so a test sets
 * timers_mode before calling open. Time comes from the fake clock, while redraws come from clicks,
 * the event loop or the view being shown.
 */
#include "media/AudioSymbolButton.h"
#include "media/SoundEngine.h"
#include "panel/LiveActivityCenter.h"
#include "productivity/CapsuleButton.h"
#include "productivity/MinutesField.h"
#include "productivity/ProgressRing.h"
#include "productivity/TimersStore.h"
#include "productivity/TimersView.h"
#include "StoreTestSupport.h"
#include "support/TestEnvironment.h"
#include "support/fakes/FakeEventSound.h"
#include "support/fakes/FakeLoopingAudio.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

// The view is declared last and so destroyed first, before the store it shows.
struct TimersViewTest : testing::orvinta::StoreFixture {
    testing::orvinta::FakeLoopingAudio audio;
    SoundEngine sounds { audio };
    LiveActivityCenter center;
    std::unique_ptr<TimersStore> store;
    std::unique_ptr<TimersView> view;

    TimersViewTest() { platform::Platform::install<platform::EventSound>(std::make_shared<testing::orvinta::FakeEventSound>()); }

    TimersView& open()
    {
        store = std::make_unique<TimersStore>(*defaults, sounds, center);
        view = std::make_unique<TimersView>(*store, *defaults);
        view->resize(600, 260);
        view->show();
        return *view;
    }

    // Sends a real mouse event, which a disabled button ignores; the countdown test depends on
    // that.
    void click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
};

TEST(MinutesFieldTest, OnlyWholeDecimalNumbersWithinRange)
{
    // A single sign may precede ASCII digits; spaces, points, units and other digits are refused,
    // as is a number too big for 64 bits. The 1 to 600 minute limit is not applied here: -5 and
    // 900 pass and are clamped later by the engine.
    const QList<std::pair<QString, std::optional<qint64>>> cases {
        { "7", 7 }, { "+7", 7 }, { "-5", -5 }, { "0", 0 }, { "900", 900 }, { "abc", std::nullopt }, { "5 min", std::nullopt },
        { "", std::nullopt }, { " 5", std::nullopt }, { "5.0", std::nullopt }, { "+", std::nullopt }, { "+-5", std::nullopt },
        { "99999999999999999999", std::nullopt }, { "٥", std::nullopt },
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(MinutesField::parse(text), value) << text.toStdString();
}

TEST_F(TimersViewTest, SubmittingTheMinutesFieldSetsTheLengthAndEmptiesIt)
{
    defaults->setString("timers_mode", "timer");
    open();
    // The cases build on each other. Text that does not parse leaves the ring as it was, at first
    // the default 10:00. The twenty nines do not parse either, so their 10:00:00 is left over from
    // 900 rather than a clamp of their own.
    const QList<std::pair<QString, QString>> cases {
        { "abc", "10:00" }, { "5 min", "10:00" }, { "", "10:00" }, { "0", "01:00" }, { "7", "07:00" }, { "-5", "01:00" },
        { "900", "10:00:00" }, { QString(20, u'9'), "10:00:00" }, { "25", "25:00" },
    };
    for (const auto& [text, ring] : cases) {
        view->minutesField()->setText(text);
        QTest::keyClick(view->minutesField(), Qt::Key_Return);
        EXPECT_TRUE(view->minutesField()->text().isEmpty()) << text.toStdString();
        EXPECT_EQ(view->countdownRing()->text(), ring) << text.toStdString();
    }
    EXPECT_TRUE(view->quickButtons().at(3)->highlighted()) << "25m";
    // 25 minutes matched a quick button; 7 matches none, so every highlight has to go out.
    view->minutesField()->setText("7");
    QTest::keyClick(view->minutesField(), Qt::Key_Return);
    for (CapsuleButton* b : view->quickButtons())
        EXPECT_FALSE(b->highlighted()) << b->text().toStdString();
}

TEST_F(TimersViewTest, AnUnknownModeShowsThePomodoroWithNoSegmentChosen)
{
    // The fallback concerns the pane alone: a mode that is not known lights no button, and the
    // next click on a segment stores a valid one.
    defaults->setString("timers_mode", "egg");
    open();
    EXPECT_EQ(view->currentPane(), view->pomodoroPane());
    for (CapsuleButton* b : view->modeButtons())
        EXPECT_FALSE(b->highlighted());
    click(view->modeButtons().at(1));
    EXPECT_EQ(defaults->stringValue("timers_mode", ""), "stopwatch");
    EXPECT_EQ(view->currentPane(), view->stopwatchPane());
    EXPECT_TRUE(view->modeButtons().at(1)->highlighted());
}

TEST_F(TimersViewTest, TheCountdownRunsFromItsButtons)
{
    defaults->setString("timers_mode", "timer");
    open();
    click(view->quickButtons().at(0));
    EXPECT_EQ(view->countdownRing()->text(), "05:00");
    click(view->countdownStart());
    EXPECT_EQ(view->countdownStart()->accessibleName(), "Pause timer");
    EXPECT_FALSE(view->quickButtons().at(1)->isEnabled());
    // Two guards hold here: the disabled button ignores the click, and the engine refuses a new
    // length while running.
    click(view->quickButtons().at(1));
    EXPECT_EQ(store->countdown().total, 300) << "no new length while running";
    // Nobody calls tick here, so the new text has to come from the running event loop.
    clock->advance(60000);
    EXPECT_TRUE(testing::orvinta::waitUntil([&] { return view->countdownRing()->text() == "04:00"; }))
        << "the pane redraws on its own";
    // Goes back to the five minutes chosen above, not to the default ten, and stops the run.
    click(view->countdownReset());
    EXPECT_EQ(view->countdownRing()->text(), "05:00");
    EXPECT_EQ(view->countdownStart()->accessibleName(), "Start timer");
}

// A hidden view (another tab, or the panel closed) does nothing at the ticker's beat, and shows
// the time of the moment it comes back.
TEST_F(TimersViewTest, AHiddenViewSkipsTheBeatsAndShowsTheRightTimeAgain)
{
    defaults->setString("timers_mode", "timer");
    open();
    click(view->quickButtons().at(0));
    click(view->countdownStart());
    view->hide();
    clock->advance(60000);
    // The direct tick and the 700 ms of event loop cover both ways a redraw could arrive: from the
    // store and from a wait still pending.
    store->tick();
    QTest::qWait(700);
    EXPECT_EQ(view->countdownRing()->text(), "05:00") << "nothing drawn while hidden";
    view->show();
    // No events are awaited after show, so the right time has to be in place as the view appears.
    EXPECT_EQ(view->countdownRing()->text(), "04:00");
}

TEST_F(TimersViewTest, LapsShowTheLastThreeNewestFirst)
{
    defaults->setString("timers_mode", "stopwatch");
    open();
    EXPECT_FALSE(view->lapList()->isVisible());
    click(view->stopwatchStart());
    // Splits, not totals: the stopwatch stands at 10, 25, 31 and 39 s when the laps are taken.
    const QList<int> splits { 10, 15, 6, 8 };
    for (int s : splits) {
        clock->advance(s * 1000);
        click(view->lapButton());
    }
    EXPECT_TRUE(view->lapList()->isVisible());
    QStringList names;
    for (QLabel* l : view->lapNames())
        names << l->text();
    EXPECT_EQ(names, QStringList({ "Lap 4", "Lap 3", "Lap 2" }));
    // Newest first, row 1 is lap 3 with 6 s, the shortest of the four, and row 2 is lap 2 with 15
    // s, the longest.
    EXPECT_EQ(view->lapSplits().at(1)->text(), "00:06.00");
    EXPECT_EQ(view->lapNames().at(1)->palette().color(QPalette::WindowText), QColor(52, 199, 89)) << "best";
    // rgb() leaves out transparency, so a translucent red would match too, unlike in the exact
    // comparison above.
    EXPECT_EQ(view->lapNames().at(2)->palette().color(QPalette::WindowText).rgb(), QColor(255, 59, 48).rgb()) << "worst";
    click(view->stopwatchReset());
    EXPECT_FALSE(view->lapList()->isVisible());
    EXPECT_EQ(view->stopwatchTime()->text(), "00:00.00");
}

TEST_F(TimersViewTest, PomodoroControlsFollowTheEngine)
{
    open();
    EXPECT_EQ(view->pomodoroRing()->text(), "25:00");
    EXPECT_EQ(view->headline()->text(), "Session 1 of 4");
    EXPECT_EQ(view->todayLabel()->text(), "No sessions yet today");
    view->presetPicker()->setCurrentIndex(1);
    // QComboBox sends activated only for a choice made by the user, not for setCurrentIndex, so
    // the test emits it by hand.
    emit view->presetPicker()->activated(1);
    EXPECT_EQ(view->pomodoroRing()->text(), "50:00");
    click(view->pomodoroStart());
    EXPECT_EQ(view->pomodoroStart()->accessibleName(), "Pause");
    // The preset is locked during a run, when the engine would ignore it; a sound can still be
    // changed, because it applies straight away.
    EXPECT_FALSE(view->presetPicker()->isEnabled());
    EXPECT_TRUE(view->soundPicker()->isEnabled());
    // Searches the item data, which holds the name the sound engine uses, and not the text shown.
    const int rain = view->soundPicker()->findData("rain");
    view->soundPicker()->setCurrentIndex(rain);
    emit view->soundPicker()->activated(rain);
    EXPECT_TRUE(sounds.active().contains("rain")) << "the change takes effect at once";

    // No focus has been completed yet, so the skip leads to a short break.
    click(view->skipButton());
    EXPECT_EQ(view->phaseLabel()->text(), "Break");
    EXPECT_EQ(view->headline()->text(), "Short break");
}

TEST_F(TimersViewTest, TheWaterRowCountsGlassesAndNeverBelowZero)
{
    open();
    EXPECT_EQ(view->glassesLabel()->text(), "0 glasses today");
    click(view->lessButton());
    EXPECT_EQ(view->glassesLabel()->text(), "0 glasses today");
    // Arriving at 1 shows that the click below zero left no hidden -1 behind, which would have
    // made this 0.
    click(view->moreButton());
    EXPECT_EQ(view->glassesLabel()->text(), "1 glass today");
    click(view->moreButton());
    EXPECT_EQ(view->glassesLabel()->text(), "2 glasses today");
}

} // namespace

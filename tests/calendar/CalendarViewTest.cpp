#include "calendar/AgendaEventRow.h"
#include "calendar/CalendarConnectButton.h"
#include "calendar/CalendarView.h"
#include "calendar/EventRowList.h"
#include "calendar/MonthGridView.h"
#include "calendar/ViewTestSupport.h"
#include "media/AudioSymbolButton.h"
#include "platform/SaveProblems.h"
#include "support/Deadline.h"

#include <QLabel>
#include <QScrollBar>
#include <QTest>

using calendar_test::at;
using calendar_test::GatedEventStore;
using calendar_test::RangedEventStore;
using testing::orvinta::FakeEventStore;
using testing::orvinta::waitUntil;

namespace {

class CalendarViewTest : public calendar_test::ViewTest {
protected:
    // Every event of the day's list, as its row shows it once scrolled into view.
    QStringList listed(CalendarView& view)
    {
        QStringList out;
        const EventRowList* list = view.dayEvents();
        for (qsizetype i = 0; i < list->events().size(); ++i)
            out << list->events()[i].title + " " + list->timeTextAt(i);
        return out;
    }

    // What the notice above the day's events says: what happened / where.
    QString noticeTexts(CalendarView& view)
    {
        QStringList out;
        for (auto* label : view.findChild<QWidget*>("calendarFileNotice")->findChildren<QLabel*>())
            if (!label->text().isEmpty())
                out << label->text();
        return out.join(" / ");
    }

    // Presses the grid's cell for day and returns whether it was there.
    bool press(CalendarView& view, const QDate& day)
    {
        const auto& rows = view.monthGrid()->rows();
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows[r].size(); ++c)
                if (london.dateOf(rows[r][c].date) == day) {
                    QTest::mouseClick(view.monthGrid(), Qt::LeftButton, {}, view.monthGrid()->cellRect(r, c).center().toPoint());
                    return true;
                }
        return false;
    }

    FakeEventStore store;
};

} // namespace

TEST_F(CalendarViewTest, OpensOnTodaysMonthWithTodaysEvents)
{
    grant(store);
    store.eventList = {
        event("lunch", at(london, 2026, 3, 14, 13), at(london, 2026, 3, 14, 14)),
        event("trip", at(london, 2026, 3, 13), at(london, 2026, 3, 16), true),
        event("late", at(london, 2026, 3, 20, 22), at(london, 2026, 3, 21, 0, 30)),
    };
    CalendarAccess access(store, source);
    CalendarView view(access);
    view.resize(600, 220);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return view.monthEvents().size() == 3; }));
    EXPECT_EQ(view.monthGrid()->title(), "March 2026");
    EXPECT_EQ(view.dayHeading()->text(), "Today");
    EXPECT_EQ(listed(view), QStringList({ "trip All day", QString::fromUtf8("lunch 13:00–14:00") }));
    EXPECT_TRUE(view.nothingOn()->isHidden());
    // The shown month widened by a week on each side.
    ASSERT_EQ(store.ranges.size(), 1u);
    EXPECT_EQ(store.ranges[0], std::make_pair(at(london, 2026, 2, 22), at(london, 2026, 4, 8)));
    // Monday first: six rows from 23 February (March 2026 starts on a Sunday) to 5 April.
    EXPECT_EQ(view.monthGrid()->rows().size(), 6);
    EXPECT_EQ(london.dateOf(view.monthGrid()->rows()[0][0].date), QDate(2026, 2, 23));
}

TEST_F(CalendarViewTest, PagesByCalendarMonthsAcrossTheYear)
{
    grant(store);
    clock->set(at(london, 2026, 1, 31, 12));
    CalendarAccess access(store, source);
    CalendarView view(access);
    view.show();
    view.monthGrid()->nextButton()->click();
    EXPECT_EQ(view.monthGrid()->title(), "February 2026");
    EXPECT_EQ(view.monthGrid()->rows().size(), 5);
    view.monthGrid()->previousButton()->click();
    EXPECT_EQ(view.monthGrid()->title(), "January 2026");
    for (int i = 0; i < 12; ++i)
        view.shiftMonth(1);
    EXPECT_EQ(view.monthGrid()->title(), "January 2027");
    view.shiftMonth(-13);
    EXPECT_EQ(view.monthGrid()->title(), "December 2025");
    // The selected day stays where the user left it.
    EXPECT_EQ(london.dateOf(view.selectedDay()), QDate(2026, 1, 31));
}

TEST_F(CalendarViewTest, ADayOfTheNextMonthCanBePickedWithoutPaging)
{
    RangedEventStore ranged;
    grant(ranged);
    ranged.eventList = { event("dentist", at(london, 2026, 4, 2, 15), at(london, 2026, 4, 2, 16)) };
    CalendarAccess access(ranged, source);
    CalendarView view(access);
    view.resize(600, 220);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return !view.monthEvents().isEmpty(); }));
    ASSERT_TRUE(press(view, QDate(2026, 4, 2)));
    EXPECT_EQ(london.dateOf(view.selectedDay()), QDate(2026, 4, 2));
    EXPECT_EQ(view.monthGrid()->title(), "March 2026");
    EXPECT_EQ(view.dayHeading()->text(), "Thu 2 Apr");
    EXPECT_EQ(listed(view), QStringList({ QString::fromUtf8("dentist 15:00–16:00") }));
    // The picked day lies within the month's read: nothing more is read for it.
    EXPECT_EQ(ranged.ranges.size(), 1u);
}

// Paging away from the picked day leaves it outside the month's read; its events are read on
// their own, so the day still lists them.
TEST_F(CalendarViewTest, ThePickedDayKeepsItsEventsWhenPagingAway)
{
    RangedEventStore ranged;
    grant(ranged);
    for (int i = 0; i < 9; ++i)
        ranged.eventList << event(QString("meeting %1").arg(i), at(london, 2026, 3, 14, 9 + i), at(london, 2026, 3, 14, 10 + i));
    ranged.eventList << event("later", at(london, 2026, 5, 20, 9), at(london, 2026, 5, 20, 10));
    CalendarAccess access(ranged, source);
    CalendarView view(access);
    view.resize(600, 400);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return listed(view).size() == 9; }));

    view.monthGrid()->nextButton()->click();
    EXPECT_EQ(view.monthGrid()->title(), "April 2026");
    ASSERT_TRUE(waitUntil([&] { return ranged.ranges.size() == 3; }));
    ASSERT_TRUE(waitUntil([&] { return view.monthEvents().isEmpty(); }));
    EXPECT_EQ(view.dayHeading()->text(), "Today");
    EXPECT_TRUE(waitUntil([&] { return listed(view).size() == 9; }));
    EXPECT_TRUE(view.nothingOn()->isHidden());
    // Today, read on its own: from its midnight to the next.
    EXPECT_THAT(ranged.ranges, testing::Contains(std::make_pair(at(london, 2026, 3, 14), at(london, 2026, 3, 15))));

    // Two months on, the same; back to March, the month's read holds the day again.
    view.shiftMonth(1);
    ASSERT_TRUE(waitUntil([&] { return view.monthEvents().size() == 1; }));
    EXPECT_EQ(listed(view).size(), 9);
    view.shiftMonth(-2);
    ASSERT_TRUE(waitUntil([&] { return view.monthEvents().size() == 9; }));
    EXPECT_EQ(listed(view).size(), 9);

    // A day that holds nothing says so once its own read is back.
    view.selectDay(at(london, 2026, 3, 15));
    view.shiftMonth(3);
    ASSERT_TRUE(waitUntil([&] { return view.monthGrid()->title() == "June 2026" && !view.nothingOn()->isHidden(); }));
    EXPECT_TRUE(listed(view).isEmpty());
}

// A day of ten thousand events (a file can repeat an event every second) builds the rows in view
// and no more, and every event can still be scrolled to, each row with its own time.
TEST_F(CalendarViewTest, ADayOfTenThousandEventsBuildsOnlyTheRowsInView)
{
    RangedEventStore ranged;
    grant(ranged);
    const QDateTime start = at(london, 2026, 3, 14, 10);
    for (int i = 0; i < 10000; ++i)
        ranged.eventList << event(QString("tick %1").arg(i), start.addSecs(i), start.addSecs(i + 1));
    CalendarAccess access(ranged, source);
    CalendarView view(access);
    view.resize(600, 260);
    view.show();
    EventRowList* list = view.dayEvents();
    ASSERT_TRUE(waitUntil([&] { return list->events().size() == 10000 && list->height() == 150; }));
    const auto titles = [&] {
        QStringList out;
        for (AgendaEventRow* row : list->rows())
            out << row->event().title + " " + row->timeText();
        return out;
    };
    // The list is as high as the day's panel allows, and holds what fills it.
    const QStringList first = titles();
    ASSERT_GE(first.size(), 3);
    EXPECT_LE(first.size(), 4);
    EXPECT_EQ(first[0], QString::fromUtf8("tick 0 10:00–10:00"));
    EXPECT_EQ(list->findChildren<AgendaEventRow*>().size(), first.size());

    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    const QStringList last = titles();
    ASSERT_FALSE(last.isEmpty());
    EXPECT_LE(last.size(), 4);
    EXPECT_EQ(last.last(), QString::fromUtf8("tick 9999 12:46–12:46"));
    EXPECT_EQ(list->rows().last()->geometry().bottom(), list->viewport()->height() - 1);
    EXPECT_EQ(list->findChildren<AgendaEventRow*>().size(), last.size());
}

// Quitting, or switching tabs, never waits for a read: the view goes at once, and the read's
// answer goes nowhere.
TEST_F(CalendarViewTest, AViewGoesWithoutWaitingForItsRead)
{
    GatedEventStore gated;
    grant(gated);
    CalendarAccess access(gated, source);
    calendar_test::OpenGatesAtEnd gates { gated };
    // Should the view wait for its read, only this lets the read (and the view) go.
    testing::orvinta::Watchdog watchdog([&] { gated.openAll(); }, 30000);
    {
        CalendarView view(access);
        view.show();
        EXPECT_TRUE(waitUntil([&] { return gated.startedReads() == 1; }, 30000));
    }
    EXPECT_FALSE(watchdog.disarm());
}

TEST_F(CalendarViewTest, AReadOvertakenByANewerOneIsDropped)
{
    GatedEventStore gated;
    grant(gated);
    CalendarAccess access(gated, source);
    CalendarView view(access);
    calendar_test::OpenGatesAtEnd gates { gated };
    view.show();
    view.shiftMonth(1);
    // March, April, and today on its own now that it lies outside April's read.
    ASSERT_TRUE(waitUntil([&] { return gated.startedReads() == 3; }, 30000));
    // April's read returns first, March's after it.
    gated.let(at(london, 2026, 3, 25), { event("april", at(london, 2026, 4, 10, 9), at(london, 2026, 4, 10, 10)) });
    ASSERT_TRUE(waitUntil([&] { return view.monthEvents().size() == 1; }));
    gated.let(at(london, 2026, 2, 22), { event("march-1", at(london, 2026, 3, 10, 9), at(london, 2026, 3, 10, 10)),
                     event("march-2", at(london, 2026, 3, 11, 9), at(london, 2026, 3, 11, 10)) });
    gated.let(at(london, 2026, 3, 14), {});
    platform::Background::waitForIdle();
    QCoreApplication::processEvents();
    ASSERT_EQ(view.monthEvents().size(), 1);
    EXPECT_EQ(view.monthEvents()[0].title, "april");
}

TEST_F(CalendarViewTest, WithoutAccessAPromptAsksForIt)
{
    store.setStatus(platform::EventStore::EntityType::event, platform::EventStore::AuthorizationStatus::denied);
    CalendarAccess access(store, source);
    CalendarView view(access);
    view.resize(600, 220);
    view.show();
    EXPECT_TRUE(view.prompt()->isVisible());
    EXPECT_EQ(view.promptMessage()->text(), "Calendar access is off.");
    auto* button = view.prompt()->findChild<CalendarConnectButton*>();
    ASSERT_TRUE(button);
    EXPECT_EQ(button->text(), "Allow Access");

    store.setStatus(platform::EventStore::EntityType::event, platform::EventStore::AuthorizationStatus::notDetermined);
    access.refresh();
    EXPECT_EQ(view.promptMessage()->text(), "Connect your calendar to see your month and today's events.");
    EXPECT_EQ(button->text(), "Connect Calendar");

    store.eventList = { event("lunch", at(london, 2026, 3, 14, 13), at(london, 2026, 3, 14, 14)) };
    button->click();
    ASSERT_TRUE(waitUntil([&] { return view.monthEvents().size() == 1; }));
    EXPECT_FALSE(view.prompt()->isVisible());
    EXPECT_TRUE(view.monthGrid()->isVisible());
    EXPECT_TRUE(button->isHidden());
}

TEST_F(CalendarViewTest, DemoModeShowsTheDemoEventsInAnyMonth)
{
    qputenv("ORVINTA_DEMO_CALENDAR", "");
    CalendarAccess access(store, source);
    CalendarView view(access);
    view.resize(600, 220);
    view.show();
    view.shiftMonth(5);
    ASSERT_TRUE(waitUntil([&] { return view.monthEvents().size() == 5; }));
    // Today lies outside August: its own read lists it.
    EXPECT_TRUE(waitUntil([&] { return listed(view).size() == 2; }));
    EXPECT_EQ(store.calls, 0);
}

// What the store says of calendar files it skipped or read in part shows in the tab too, not
// only in the closed panel's pill: each notice in turn, for a few seconds, and those that came
// while the tab was off screen once it is back. Other files' notices are not the calendar's.
TEST_F(CalendarViewTest, NoticesOfCalendarFilesShowInTheTab)
{
    grant(store);
    CalendarAccess access(store, source);
    CalendarView view(access);
    view.resize(600, 260);
    view.show();
    auto* notice = view.findChild<QWidget*>("calendarFileNotice");
    ASSERT_TRUE(notice);
    const auto texts = [&] { return noticeTexts(view); };
    EXPECT_TRUE(notice->isHidden());

    const QString folder = dir.filePath("calendars/work/");
    auto& problems = platform::SaveProblems::shared();
    problems.skipped("Notes", dir.filePath("notes.json"), "over 16 MB");
    problems.skipped("Calendar file", folder + "export.ics", "over 10 MB");
    problems.readInPart("Calendar file", folder + "tick.ics", QString::fromUtf8("“Tick” repeats too often"));
    ASSERT_TRUE(waitUntil([&] { return notice->isVisible(); }));
    EXPECT_EQ(texts(), "Calendar file skipped / export.ics: over 10 MB");
    // The day's list and its heading are still there beside it.
    EXPECT_TRUE(view.dayHeading()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return texts().startsWith("Calendar file read in part"); }, 12000));
    EXPECT_EQ(texts(), QString::fromUtf8("Calendar file read in part / tick.ics: “Tick” repeats too often"));
    ASSERT_TRUE(waitUntil([&] { return notice->isHidden(); }, 12000));

    // Off screen, a notice waits for the tab.
    view.hide();
    problems.skipped("Calendar file", folder + "later.ics", "over 10 MB");
    QTest::qWait(100);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return notice->isVisible(); }));
    EXPECT_EQ(texts(), "Calendar file skipped / later.ics: over 10 MB");
}

// A folder of thousands of unreadable files is not told one file every few seconds for hours:
// the first few are named, then the rest are counted in one notice.
TEST_F(CalendarViewTest, ManyNoticesAreToldAsAFewAndACount)
{
    grant(store);
    CalendarAccess access(store, source);
    CalendarView view(access);
    view.resize(600, 260);
    auto* notice = view.findChild<QWidget*>("calendarFileNotice");
    const auto texts = [&] { return noticeTexts(view); };
    const QString folder = dir.filePath("calendars/spam/");
    for (int i = 0; i < 1000; ++i)
        platform::SaveProblems::shared().skipped("Calendar file", folder + QString("spam-%1.ics").arg(i), "over 10 MB");
    QTest::qWait(100);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return notice->isVisible(); }));
    QStringList told { texts() };
    ASSERT_TRUE(waitUntil([&] {
        if (told.last() != texts())
            told << texts();
        return notice->isHidden();
    }, 40000));
    EXPECT_EQ(told, QStringList({ "Calendar file skipped / spam-0.ics: over 10 MB", "Calendar file skipped / spam-1.ics: over 10 MB",
                        "Calendar file skipped / spam-2.ics: over 10 MB", "More calendar files skipped or read in part / 997 more files" }));
}

#include "calendar/AgendaEventRow.h"
#include "calendar/CalendarConnectButton.h"
#include "calendar/CalendarView.h"
#include "calendar/MonthGridView.h"
#include "calendar/ViewTestSupport.h"
#include "media/AudioSymbolButton.h"

#include <QLabel>
#include <QTest>
#include <QThreadPool>

using calendar_test::at;
using calendar_test::GatedEventStore;
using testing::orvinta::FakeEventStore;
using testing::orvinta::waitUntil;

namespace {

class CalendarViewTest : public calendar_test::ViewTest {
protected:
    QStringList listed(CalendarView& view)
    {
        QStringList out;
        for (auto* row : view.dayEvents()->findChildren<AgendaEventRow*>())
            out << row->event().title + " " + row->timeText();
        return out;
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
    grant(store);
    store.eventList = { event("dentist", at(london, 2026, 4, 2, 15), at(london, 2026, 4, 2, 16)) };
    CalendarAccess access(store, source);
    CalendarView view(access);
    view.resize(600, 220);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return !view.monthEvents().isEmpty(); }));
    ASSERT_TRUE(press(view, QDate(2026, 4, 2)));
    EXPECT_EQ(london.dateOf(view.selectedDay()), QDate(2026, 4, 2));
    EXPECT_EQ(view.monthGrid()->title(), "March 2026");
    EXPECT_EQ(view.dayHeading()->text(), "Thu 2 Apr");
    EXPECT_EQ(listed(view), QStringList({ QString::fromUtf8("dentist 15:00–16:00") }));

    // Two months on, the still-selected day lies outside what was read.
    store.eventList = {};
    view.shiftMonth(1);
    view.shiftMonth(1);
    ASSERT_TRUE(waitUntil([&] { return view.monthEvents().isEmpty(); }));
    EXPECT_FALSE(view.nothingOn()->isHidden());
    EXPECT_TRUE(listed(view).isEmpty());
}

TEST_F(CalendarViewTest, AReadOvertakenByANewerOneIsDropped)
{
    GatedEventStore gated;
    grant(gated);
    CalendarAccess access(gated, source);
    CalendarView view(access);
    view.show();
    view.shiftMonth(1);
    ASSERT_TRUE(waitUntil([&] { return gated.startedReads() == 2; }));
    // April's read returns first, March's after it.
    gated.let(1, { event("april", at(london, 2026, 4, 10, 9), at(london, 2026, 4, 10, 10)) });
    ASSERT_TRUE(waitUntil([&] { return view.monthEvents().size() == 1; }));
    gated.let(0, { event("march-1", at(london, 2026, 3, 10, 9), at(london, 2026, 3, 10, 10)),
                     event("march-2", at(london, 2026, 3, 11, 9), at(london, 2026, 3, 11, 10)) });
    QTest::qWait(100);
    QThreadPool::globalInstance()->waitForDone();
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
    EXPECT_EQ(listed(view).size(), 2);
    EXPECT_EQ(store.calls, 0);
}

#include "calendar/CalendarTestSupport.h"
#include "calendar/GreetingLogic.h"
#include "calendar/MonthLogic.h"

#include <gmock/gmock.h>

using calendar_test::at;
using calendar_test::calendar;

namespace {

AgendaEvent event(const QString& id, const QDateTime& start, const QDateTime& end, bool allDay = false)
{
    return { id, id, start, end, allDay };
}

} // namespace

TEST(MonthLogicTest, GridHasARowPerWeekTheMonthTouches)
{
    struct Case {
        int year, month, firstWeekday, rows;
    } cases[] = {
        { 2026, 2, 1, 4 }, // 28 days from a Sunday, Sunday first
        { 2026, 2, 2, 5 }, // the same month, Monday first
        { 2026, 3, 2, 6 }, // 31 days from a Sunday, Monday first
        { 2026, 3, 1, 5 },
        { 2026, 8, 1, 6 }, // 31 days from a Saturday, Sunday first
    };
    for (const auto& k : cases) {
        const auto c = calendar("Europe/London", k.firstWeekday);
        const QDate first(k.year, k.month, 1);
        const QDate last = first.addMonths(1).addDays(-1);
        // Any moment of the month gives the same grid.
        const auto grid = MonthLogic::grid(at(c, k.year, k.month, 15, 12), c);
        EXPECT_EQ(MonthLogic::grid(at(c, k.year, k.month, 1), c), grid);
        EXPECT_EQ(MonthLogic::grid(at(c, k.year, k.month, last.day(), 23, 59), c), grid);
        ASSERT_EQ(grid.size(), k.rows) << k.year << "-" << k.month << " first weekday " << k.firstWeekday;
        QDate expected = c.dateOf(grid[0][0].date);
        for (const auto& row : grid) {
            ASSERT_EQ(row.size(), 7);
            EXPECT_EQ(platform::Calendar::weekday(c.dateOf(row[0].date)), k.firstWeekday);
            for (const auto& cell : row) {
                // Consecutive days at local midnight, also across the change to summer time.
                EXPECT_EQ(c.dateOf(cell.date), expected);
                EXPECT_EQ(cell.date, c.startOfDay(expected));
                EXPECT_EQ(cell.inMonth, expected.month() == k.month);
                expected = expected.addDays(1);
            }
        }
        EXPECT_LE(c.dateOf(grid.first().first().date), first);
        EXPECT_GE(c.dateOf(grid.last().last().date), last);
    }
}

TEST(MonthLogicTest, WeekdayHeaderStartsOnTheFirstWeekday)
{
    EXPECT_EQ(MonthLogic::weekdaySymbols(calendar("Europe/London", 1)), QStringList({ "S", "M", "T", "W", "T", "F", "S" }));
    EXPECT_EQ(MonthLogic::weekdaySymbols(calendar("Europe/London", 2)), QStringList({ "M", "T", "W", "T", "F", "S", "S" }));
    EXPECT_EQ(MonthLogic::weekdaySymbols(calendar("Europe/Berlin", 2, "de_DE")), QStringList({ "M", "D", "M", "D", "F", "S", "S" }));
}

TEST(MonthLogicTest, BusyDaysMarkEveryDayAnEventTouches)
{
    const auto c = calendar();
    struct Case {
        const char* name;
        AgendaEvent event;
        int days;
    } cases[] = {
        { "10:00 to 11:00", event("a", at(c, 2026, 3, 10, 10), at(c, 2026, 3, 10, 11)), 1 },
        { "22:00 to midnight", event("a", at(c, 2026, 3, 10, 22), at(c, 2026, 3, 11)), 1 },
        { "22:00 to 00:30", event("a", at(c, 2026, 3, 10, 22), at(c, 2026, 3, 11, 0, 30)), 2 },
        { "all-day, one day", event("a", at(c, 2026, 3, 10), at(c, 2026, 3, 11), true), 1 },
        { "all-day, three days", event("a", at(c, 2026, 3, 10), at(c, 2026, 3, 13), true), 3 },
        { "all-day without length", event("a", at(c, 2026, 3, 10), at(c, 2026, 3, 10), true), 1 },
        { "zero length", event("a", at(c, 2026, 3, 10, 9), at(c, 2026, 3, 10, 9)), 1 },
        { "sixty days", event("a", at(c, 2026, 3, 1, 9), at(c, 2026, 4, 30, 9)), 40 },
    };
    for (const auto& k : cases) {
        const auto busy = MonthLogic::busyDays({ k.event }, c);
        EXPECT_EQ(busy.size(), k.days) << k.name;
        EXPECT_TRUE(busy.contains(c.startOfDay(c.dateOf(k.event.start)))) << k.name;
    }
}

TEST(MonthLogicTest, EventsOfADayOverlapItInDisplayOrder)
{
    const auto c = calendar();
    const QList<AgendaEvent> events = {
        event("nine", at(c, 2026, 3, 10, 9), at(c, 2026, 3, 10, 10)),
        event("eight", at(c, 2026, 3, 10, 8), at(c, 2026, 3, 10, 8, 30)),
        event("holiday", at(c, 2026, 3, 10), at(c, 2026, 3, 11), true),
        event("trip", at(c, 2026, 3, 9), at(c, 2026, 3, 12), true),
        event("ping", at(c, 2026, 3, 11, 9), at(c, 2026, 3, 11, 9)),
        event("long", at(c, 2026, 1, 1, 9), at(c, 2026, 3, 2, 9)),
    };
    auto on = [&](int month, int day) {
        QStringList out;
        for (const auto& e : MonthLogic::events(at(c, 2026, month, day, 15), events, c))
            out << e.id;
        return out;
    };
    EXPECT_EQ(on(3, 10), QStringList({ "trip", "holiday", "eight", "nine" }));
    // The all-day "holiday" ends at the midnight that starts the 11th, so it is not listed there.
    EXPECT_EQ(on(3, 11), QStringList({ "trip", "ping" }));
    EXPECT_EQ(on(3, 12), QStringList());
    // Listed on every day of its span, also past the 40 marked as busy.
    EXPECT_EQ(on(2, 20), QStringList({ "long" }));
}

TEST(GreetingLogicTest, GreetsByTheHourAndTheFirstName)
{
    struct Case {
        int hour;
        const char* name;
        const char* line;
    } cases[] = {
        { 4, "Ada Lovelace", "Hello, Ada!" },
        { 5, "Ada Lovelace", "Good morning, Ada!" },
        { 11, "Ada", "Good morning, Ada!" },
        { 12, "Ada", "Good afternoon, Ada!" },
        { 16, "Ada", "Good afternoon, Ada!" },
        { 17, "Ada", "Good evening, Ada!" },
        { 21, "Ada", "Good evening, Ada!" },
        { 22, "Ada", "Hello, Ada!" },
        { 24, "Ada", "Hello, Ada!" },
        { -1, "Ada", "Hello, Ada!" },
        { 9, "", "Good morning!" },
        { 9, "    ", "Good morning!" },
        { 9, "   Grace Hopper", "Good morning, Grace!" },
        // Only a space splits.
        { 9, "Grace\tHopper", "Good morning, Grace\tHopper!" },
    };
    for (const auto& k : cases)
        EXPECT_EQ(GreetingLogic::line(k.hour, QString::fromUtf8(k.name)), QString::fromUtf8(k.line)) << k.hour << " " << k.name;
}

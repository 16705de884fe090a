#include "calendar/AgendaLogic.h"
#include "calendar/ReminderLogic.h"
#include "calendar/CalendarTestSupport.h"

#include <gmock/gmock.h>

using calendar_test::at;
using calendar_test::calendar;

namespace {

AgendaEvent event(const QString& id, const QDateTime& start, const QDateTime& end, bool allDay = false)
{
    return { id, id, start, end, allDay };
}

QStringList ids(const QList<AgendaEvent>& events)
{
    QStringList out;
    for (const auto& e : events)
        out << e.id;
    return out;
}

} // namespace

TEST(AgendaLogicTest, DayLabelsNameTodayAndTomorrowAndDateTheRest)
{
    const auto c = calendar();
    const QDateTime now = at(c, 2026, 3, 14, 9, 30);
    struct Case {
        QDateTime date;
        QString label;
    } cases[] = {
        { at(c, 2026, 3, 14, 0, 0), "Today" },
        { at(c, 2026, 3, 14, 23, 59), "Today" },
        { at(c, 2026, 3, 15, 0, 0), "Tomorrow" },
        { at(c, 2026, 3, 13, 23, 0), "Fri 13 Mar" },
        { at(c, 2026, 3, 16, 8, 0), "Mon 16 Mar" },
    };
    for (const auto& k : cases)
        EXPECT_EQ(AgendaLogic::dayLabel(k.date, now, c), k.label) << k.date.toString(Qt::ISODate).toStdString();
    // The label is the calendar's day, not UTC's: 23:30 in Tokyo is still the same Tokyo day.
    const auto tokyo = calendar("Asia/Tokyo");
    EXPECT_EQ(AgendaLogic::dayLabel(at(tokyo, 2026, 3, 14, 23, 30), at(tokyo, 2026, 3, 14, 0, 5), tokyo), "Today");
}

TEST(AgendaLogicTest, GroupKeepsWhatIsLeftOfTheWindow)
{
    const auto c = calendar();
    const QDateTime midnight = at(c, 2026, 3, 14);
    struct Case {
        const char* name;
        QDateTime now;
        AgendaEvent event;
        bool kept;
    } cases[] = {
        { "overnight event still running", at(c, 2026, 3, 14, 0, 30), event("a", at(c, 2026, 3, 13, 23), at(c, 2026, 3, 14, 1)), true },
        { "overnight event over", at(c, 2026, 3, 14, 1, 30), event("a", at(c, 2026, 3, 13, 23), at(c, 2026, 3, 14, 1)), false },
        { "ended a minute ago", at(c, 2026, 3, 14, 10, 1), event("a", at(c, 2026, 3, 14, 9), at(c, 2026, 3, 14, 10)), false },
        { "in progress", at(c, 2026, 3, 14, 10), event("a", at(c, 2026, 3, 14, 9), at(c, 2026, 3, 14, 11)), true },
        { "all-day yesterday ending at midnight", at(c, 2026, 3, 14, 9), event("a", at(c, 2026, 3, 13), midnight, true), false },
        { "all-day from yesterday to the end of tomorrow", at(c, 2026, 3, 14, 9), event("a", at(c, 2026, 3, 13), at(c, 2026, 3, 16), true), true },
        { "all-day today ending within today", at(c, 2026, 3, 14, 23, 59, 59), event("a", midnight, at(c, 2026, 3, 14, 12), true), true },
        { "starts exactly at the window's end", at(c, 2026, 3, 14, 9), event("a", at(c, 2026, 3, 15), at(c, 2026, 3, 15, 1)), false },
        { "tomorrow morning", at(c, 2026, 3, 14, 9), event("a", at(c, 2026, 3, 15, 8), at(c, 2026, 3, 15, 9)), false },
    };
    for (const auto& k : cases) {
        const auto days = AgendaLogic::group({ k.event }, k.now, 1, c);
        ASSERT_EQ(days.size(), k.kept ? 1 : 0) << k.name;
        if (k.kept) {
            EXPECT_EQ(days[0].day, midnight) << k.name;
            EXPECT_EQ(days[0].label, "Today") << k.name;
        }
    }
    EXPECT_TRUE(AgendaLogic::group({}, midnight, 1, c).isEmpty());
}

TEST(AgendaLogicTest, TheWindowEndsAtTheNextMidnightOnDaylightSavingDays)
{
    const auto c = calendar();
    // 29 March 2026 has 23 hours in London, 25 October 2026 has 25.
    const QDateTime spring = at(c, 2026, 3, 29, 0, 30);
    EXPECT_TRUE(AgendaLogic::group({ event("late", at(c, 2026, 3, 30, 0, 30), at(c, 2026, 3, 30, 1)) }, spring, 1, c).isEmpty());
    EXPECT_EQ(AgendaLogic::group({ event("late", at(c, 2026, 3, 29, 23, 30), at(c, 2026, 3, 29, 23, 45)) }, spring, 1, c).size(), 1);
    const QDateTime autumn = at(c, 2026, 10, 25, 0, 30);
    const auto days = AgendaLogic::group({ event("late", at(c, 2026, 10, 25, 23, 30), at(c, 2026, 10, 25, 23, 45)) }, autumn, 1, c);
    ASSERT_EQ(days.size(), 1);
    EXPECT_EQ(days[0].day, at(c, 2026, 10, 25));
}

TEST(AgendaLogicTest, GroupFilesByDayAndPutsAllDayEventsFirstInAStableOrder)
{
    const auto c = calendar();
    const QDateTime now = at(c, 2026, 3, 14, 7);
    const QList<AgendaEvent> events = {
        event("nine-b", at(c, 2026, 3, 14, 9), at(c, 2026, 3, 14, 10)),
        event("tomorrow", at(c, 2026, 3, 15, 8), at(c, 2026, 3, 15, 9)),
        event("eight", at(c, 2026, 3, 14, 8), at(c, 2026, 3, 14, 9)),
        event("nine-a", at(c, 2026, 3, 14, 9), at(c, 2026, 3, 14, 9, 30)),
        event("all-day", at(c, 2026, 3, 14), at(c, 2026, 3, 15), true),
        event("since-yesterday", at(c, 2026, 3, 12, 9), at(c, 2026, 3, 14, 12)),
    };
    const auto days = AgendaLogic::group(events, now, 2, c);
    ASSERT_EQ(days.size(), 2);
    EXPECT_EQ(days[0].label, "Today");
    EXPECT_EQ(ids(days[0].events), QStringList({ "all-day", "since-yesterday", "eight", "nine-b", "nine-a" }));
    EXPECT_EQ(days[1].label, "Tomorrow");
    EXPECT_EQ(ids(days[1].events), QStringList({ "tomorrow" }));
}

TEST(AgendaLogicTest, TimeTexts)
{
    const auto c = calendar();
    EXPECT_EQ(AgendaLogic::timeText(event("a", at(c, 2026, 3, 14), at(c, 2026, 3, 15), true), c), "All day");
    EXPECT_EQ(AgendaLogic::timeText(event("a", at(c, 2026, 3, 14, 22), at(c, 2026, 3, 15, 2)), c), QString::fromUtf8("22:00–02:00"));
    EXPECT_EQ(AgendaLogic::timeText(event("a", at(c, 2026, 3, 14, 9, 5), at(c, 2026, 3, 14, 9, 5)), c), "09:05");
    EXPECT_EQ(AgendaLogic::timeText(event("a", at(c, 2026, 3, 14, 9, 5), at(c, 2026, 3, 14, 9)), c), "09:05");
    // Times are the calendar's wall clock: 12:00 UTC in July is 13:00 in London.
    const QDateTime noonUtc(QDate(2026, 7, 1), QTime(12, 0), QTimeZone::utc());
    EXPECT_EQ(AgendaLogic::timeText(event("a", noonUtc, noonUtc.addSecs(3600)), c), QString::fromUtf8("13:00–14:00"));
}

TEST(ReminderLogicTest, SortsDatedByDueThenUndatedInTheirOrder)
{
    const auto c = calendar();
    const QList<ReminderItem> items = {
        { "tomorrow", "t", at(c, 2026, 3, 15, 9) },
        { "none-1", "n", std::nullopt },
        { "today", "t", at(c, 2026, 3, 14, 9) },
        { "none-2", "n", std::nullopt },
        { "today-too", "t", at(c, 2026, 3, 14, 9) },
    };
    QStringList order;
    for (const auto& r : ReminderLogic::sorted(items))
        order << r.id;
    EXPECT_EQ(order, QStringList({ "today", "today-too", "tomorrow", "none-1", "none-2" }));
    EXPECT_TRUE(ReminderLogic::sorted({}).isEmpty());
}

TEST(ReminderLogicTest, DueTexts)
{
    const auto c = calendar();
    const QDateTime now = at(c, 2026, 3, 14, 10, 15);
    struct Case {
        std::optional<QDateTime> due;
        std::optional<QString> text;
    } cases[] = {
        { std::nullopt, std::nullopt },
        { at(c, 2026, 3, 14, 0, 0), "Overdue" },
        { now.addSecs(-1), "Overdue" },
        { now, "Today 10:15" },
        { at(c, 2026, 3, 15, 0, 0), "Tomorrow" },
        { at(c, 2026, 3, 15, 9, 5), "Tomorrow 09:05" },
        { at(c, 2026, 3, 19, 14, 30), "Thu 19 Mar 14:30" },
        { at(c, 2026, 3, 19, 0, 30), "Thu 19 Mar 00:30" },
    };
    for (const auto& k : cases)
        EXPECT_EQ(ReminderLogic::dueText({ "x", "x", k.due }, now, c), k.text) << (k.due ? k.due->toString(Qt::ISODate).toStdString() : "none");
}

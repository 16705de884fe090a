#include "calendar/DemoCalendar.h"

namespace DemoCalendar {

QList<AgendaEvent> events(const QDateTime& now, const platform::Calendar& calendar)
{
    const QDate today = calendar.dateOf(now);
    const QDateTime startOfToday = calendar.startOfDay(today);
    // Offsets in days and hours are wall-clock times of that day, also on a daylight-saving day.
    auto at = [&](int days, int hour, int minute) { return QDateTime(today.addDays(days), QTime(hour, minute), calendar.timeZone); };
    return {
        { "1", "Design review", now.addSecs(-600), now.addSecs(1800), false },
        { "2", "Team lunch", at(0, 13, 0), at(0, 14, 0), false },
        { "3", "Dad's birthday", startOfToday.addSecs(86400), startOfToday.addSecs(172800), true },
        { "4", "Standup", at(1, 9, 30), at(1, 10, 0), false },
        { "5", "Dentist", at(3, 15, 0), at(3, 16, 0), false },
    };
}

QList<ReminderItem> reminders(const QDateTime& now)
{
    return {
        { "r1", "Send invoice", now.addSecs(-86400) },
        { "r2", "Call the bank", now.addSecs(14400) },
        { "r3", "Book flights", std::nullopt },
    };
}

} // namespace DemoCalendar

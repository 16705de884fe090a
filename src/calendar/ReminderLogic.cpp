/*
 * Orders open reminders and words their due moments, with the current moment handed in by the
 * caller.
 */
#include "calendar/ReminderLogic.h"

#include "calendar/AgendaLogic.h"
#include "platform/DateFormat.h"

#include <algorithm>

namespace ReminderLogic {

QList<ReminderItem> sorted(QList<ReminderItem> items)
{
    std::stable_sort(items.begin(), items.end(), [](const ReminderItem& a, const ReminderItem& b) {
        if (a.due.has_value() != b.due.has_value())
            return a.due.has_value();
        // Two undated reminders are less in neither direction, which the stable sort treats as a
        // tie.
        return a.due && *a.due < *b.due;
    });
    return items;
}

std::optional<QString> dueText(const ReminderItem& item, const QDateTime& now, const platform::Calendar& calendar)
{
    if (!item.due)
        return std::nullopt;
    const QDateTime& due = *item.due;
    if (due < now)
        return QStringLiteral("Overdue");
    const QString label = AgendaLogic::dayLabel(due, now, calendar);
    // The due moment may carry another zone, so midnight is judged in the calendar's, the same
    // zone the time is printed in.
    const QTime time = due.toTimeZone(calendar.timeZone).time();
    if (time.hour() == 0 && time.minute() == 0)
        return label;
    return label + ' ' + platform::DateFormat::format(due, QStringLiteral("HH:mm"), QStringLiteral("en_GB"), calendar.timeZone);
}

} // namespace ReminderLogic

/*
 * Turns instants into days and days into instants in the calendar's own zone, and renumbers Qt's
 * weekdays to start at Sunday.
 */
#include "platform/Calendar.h"

#include <QLocale>

namespace platform {

Calendar Calendar::current()
{
    Calendar c;
    c.timeZone = QTimeZone::systemTimeZone();
    const QLocale locale;
    c.locale = locale.name();
    // Qt counts Monday = 1 … Sunday = 7.
    c.firstWeekday = int(locale.firstDayOfWeek()) % 7 + 1;
    return c;
}

QDate Calendar::dateOf(const QDateTime& t) const
{
    return t.toTimeZone(timeZone).date();
}

QDateTime Calendar::startOfDay(const QDate& d) const
{
    return d.startOfDay(timeZone);
}

int Calendar::weekday(const QDate& d)
{
    // Sunday gives 7 % 7 + 1 = 1, Saturday 6 % 7 + 1 = 7.
    return d.dayOfWeek() % 7 + 1;
}

} // namespace platform

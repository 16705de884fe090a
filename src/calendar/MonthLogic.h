#pragma once

#include "calendar/AgendaEvent.h"
#include "platform/Calendar.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// One day of the month grid.
struct MonthCell {
    // Midnight at the start of the cell's day.
    QDateTime date;
    // The day lies in the shown month.
    bool inMonth = false;

    bool operator==(const MonthCell&) const = default;
};

// The month grid: rows of days from the calendar's first weekday, the weekday header, the busy
// days and the events of one day.
namespace MonthLogic {

// Every week the month touches (4 to 6 rows of 7), each row starting on the first weekday.
QList<QList<MonthCell>> grid(const QDateTime& date, const platform::Calendar& calendar);

// The one-letter stand-alone weekday names of the calendar's locale, first weekday first.
QStringList weekdaySymbols(const platform::Calendar& calendar);

// The starts of the days on which some event takes place (at most 40 days per event).
QSet<QDateTime> busyDays(const QList<AgendaEvent>& events, const platform::Calendar& calendar);

// The events overlapping the day of date, all-day events first, then by start.
QList<AgendaEvent> events(const QDateTime& date, const QList<AgendaEvent>& events, const platform::Calendar& calendar);

} // namespace MonthLogic

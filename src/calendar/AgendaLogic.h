#pragma once

#include "calendar/AgendaEvent.h"
#include "platform/Calendar.h"

#include <QDateTime>
#include <QList>
#include <QString>

// Which events the agenda lists under which day, and how a day and an event's time read. Texts
// are in en_GB in the calendar's zone.
namespace AgendaLogic {

// "Today", "Tomorrow", or the day as "EEE d MMM" (also for past days).
QString dayLabel(const QDateTime& date, const QDateTime& now, const platform::Calendar& calendar);

// The events still to come (or running) from the start of today for days calendar days, filed
// under their day (never before today), days ascending, all-day events first within a day.
QList<AgendaDay> group(const QList<AgendaEvent>& events, const QDateTime& now, int days, const platform::Calendar& calendar);

// "All day", "HH:mm", or "HH:mm–HH:mm" when the end is after the start.
QString timeText(const AgendaEvent& event, const platform::Calendar& calendar);

// All-day events before timed ones, then by start; ties keep their order.
void sortForDisplay(QList<AgendaEvent>& events);

} // namespace AgendaLogic

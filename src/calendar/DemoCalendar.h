#pragma once

#include "calendar/AgendaEvent.h"
#include "calendar/ReminderItem.h"
#include "platform/Calendar.h"

#include <QDateTime>
#include <QList>

// Sample events and reminders placed around now, shown instead of the user's data in demo mode.
namespace DemoCalendar {

QList<AgendaEvent> events(const QDateTime& now, const platform::Calendar& calendar);
QList<ReminderItem> reminders(const QDateTime& now);

} // namespace DemoCalendar

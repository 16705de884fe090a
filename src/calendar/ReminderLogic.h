#pragma once

#include "calendar/ReminderItem.h"
#include "platform/Calendar.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace ReminderLogic {

// Dated reminders by due date first, then the undated ones; ties keep their order.
QList<ReminderItem> sorted(QList<ReminderItem> items);

// None without a due date; "Overdue" when due before now; else the day label, with " HH:mm"
// unless the reminder is due at midnight.
std::optional<QString> dueText(const ReminderItem& item, const QDateTime& now, const platform::Calendar& calendar);

} // namespace ReminderLogic

#pragma once

#include "platform/linux/IcalZones.h"
#include "platform/linux/RecurrenceRule.h"

#include <QByteArray>
#include <QDateTime>
#include <QSet>
#include <QTimeZone>
#include <memory>
#include <vector>
#include <libical/ical.h>

namespace platform::Ical {

// What expanding a repeating event takes: its start as written, its rules and its exceptions.
struct Recurrence {
    // DTSTART on its own wall clock; a day for an all-day event, whose days are the user's.
    WallTime start;
    TimeBasis basis;
    // RRULE values as written: a parsed rule weighs several times its text.
    std::vector<QByteArray> rules;
    // RDATE: a start, and the end of a period (invalid for the event's own length).
    struct Date {
        QDateTime start;
        QDateTime end;
    };
    std::vector<Date> dates;
    QSet<qint64> exceptions;

    // The recurrence of a VEVENT with RRULE or RDATE; allDay says its DTSTART is a day. Floating
    // times and days are read in local.
    static std::shared_ptr<const Recurrence> of(icalcomponent* event, FileZones& zones, const QTimeZone& local, bool allDay);
};

} // namespace platform::Ical

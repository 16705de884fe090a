#include "platform/linux/IcalRecurrence.h"

#include <QDate>
#include <QTime>
#include <cstdlib>

namespace platform::Ical {

std::shared_ptr<const Recurrence> Recurrence::of(icalcomponent* event, FileZones& zones, const QTimeZone& local, bool allDay)
{
    auto r = std::make_shared<Recurrence>();
    icalproperty* startProp = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
    const icaltimetype dtstart = icalproperty_get_dtstart(startProp);
    // A day's occurrences are days on the user's wall clock, whatever zone the file names.
    if (!allDay)
        r->basis = zones.basisOf(startProp, dtstart);
    r->start = allDay ? WallTime::of(QDate(dtstart.year, dtstart.month, dtstart.day))
                      : WallTime::of(QDate(dtstart.year, dtstart.month, dtstart.day), QTime(dtstart.hour, dtstart.minute, dtstart.second));
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_RRULE_PROPERTY)) {
        char* value = icalproperty_get_value_as_string_r(p);
        if (value)
            r->rules.emplace_back(value);
        free(value);
    }
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_RDATE_PROPERTY)) {
        const icaldatetimeperiodtype d = icalproperty_get_rdate(p);
        if (!icaltime_is_null_time(d.time)) {
            r->dates.push_back({ toDateTime(d.time, zones.basisOf(p, d.time), local), {} });
        } else if (!icaltime_is_null_time(d.period.start)) {
            Date date { toDateTime(d.period.start, zones.basisOf(p, d.period.start), local), {} };
            date.end = icaltime_is_null_time(d.period.end)
                ? date.start.addSecs(icaldurationtype_as_int(d.period.duration))
                : toDateTime(d.period.end, zones.basisOf(p, d.period.end), local);
            if (!date.end.isValid() || date.end < date.start)
                date.end = date.start;
            r->dates.push_back(date);
        }
    }
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_EXDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_EXDATE_PROPERTY)) {
        const icaltimetype t = icalproperty_get_exdate(p);
        r->exceptions.insert(toDateTime(t, zones.basisOf(p, t), local).toMSecsSinceEpoch());
    }
    r->rules.shrink_to_fit();
    r->dates.shrink_to_fit();
    r->exceptions.squeeze();
    return r;
}

} // namespace platform::Ical

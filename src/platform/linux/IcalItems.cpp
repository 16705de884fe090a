#include "platform/linux/IcalItems.h"

#include "platform/linux/IcalNesting.h"
#include "platform/linux/IcalOccurrences.h"
#include "platform/linux/IcalRecurrence.h"
#include "platform/linux/IcalText.h"
#include "platform/linux/IcalZones.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QTime>
#include <libical/ical.h>

namespace platform::Ical {

namespace {

struct Span {
    QDateTime start;
    QDateTime end;
};

// Start and end of a VEVENT; an all-day event without an end lasts its day.
std::optional<Span> spanOf(icalcomponent* c, FileZones& zones, const QTimeZone& local, bool* allDayOut)
{
    icalproperty* startProp = icalcomponent_get_first_property(c, ICAL_DTSTART_PROPERTY);
    if (!startProp)
        return std::nullopt;
    const icaltimetype start = icalproperty_get_dtstart(startProp);
    if (icaltime_is_null_time(start) || !icaltime_is_valid_time(start))
        return std::nullopt;
    Span span { toDateTime(start, zones.basisOf(startProp, start), local), {} };
    if (!span.start.isValid())
        return std::nullopt;
    if (icalproperty* endProp = icalcomponent_get_first_property(c, ICAL_DTEND_PROPERTY)) {
        const icaltimetype end = icalproperty_get_dtend(endProp);
        span.end = toDateTime(end, zones.basisOf(endProp, end), local);
    } else if (icalproperty* durProp = icalcomponent_get_first_property(c, ICAL_DURATION_PROPERTY)) {
        const icaldurationtype d = icalproperty_get_duration(durProp);
        const int seconds = icaldurationtype_as_int(d);
        span.end = start.is_date ? span.start.addDays(seconds / 86400) : span.start.addSecs(seconds);
    } else {
        span.end = start.is_date ? span.start.addDays(1) : span.start;
    }
    if (!span.end.isValid() || span.end < span.start)
        span.end = span.start;
    if (allDayOut)
        *allDayOut = start.is_date;
    return span;
}

// A to-do's due date as it states it: a day, or a time of day in its zone. A time in a zone of
// the system keeps its zone, unless that zone skips or repeats it: then it is handed, like a time
// in a zone only the file knows, as its instant in UTC.
std::optional<EventStore::DueComponents> dueOf(icalproperty* dueProp, FileZones& zones, const QTimeZone& local)
{
    const icaltimetype t = icalproperty_get_due(dueProp);
    if (icaltime_is_null_time(t) || !icaltime_is_valid_time(t))
        return std::nullopt;
    EventStore::DueComponents due { QDate(t.year, t.month, t.day), std::nullopt, std::nullopt };
    if (!t.is_date) {
        const TimeBasis basis = zones.basisOf(dueProp, t);
        due.time = QTime(t.hour, t.minute, t.second);
        const QDateTime instant = basis.zone || basis.fileZone ? toDateTime(t, basis, local) : QDateTime();
        if (basis.utc) {
            due.zone = utcZone();
        } else if (basis.zone && QDateTime(due.date, *due.time, *basis.zone) == instant) {
            due.zone = basis.zone;
        } else if (instant.isValid()) {
            due = { instant.date(), instant.time(), utcZone() };
        }
    }
    if (!due.date.isValid())
        return std::nullopt;
    return due;
}

} // namespace

std::shared_ptr<const ParsedFile> ParsedFile::parse(const QByteArray& bytes, const QTimeZone& localZone, const QString& stem)
{
    if (nestsTooDeeply(bytes))
        return nullptr;
    auto file = std::make_shared<ParsedFile>(Private {});
    file->m_localZone = localZone;
    fillLibicalZones();
    icalcomponent* root = icalparser_parse_string(bytes.constData());
    if (!root)
        return file;
    FileZones zones(root);

    QList<icalcomponent*> components;
    const icalcomponent_kind rootKind = icalcomponent_isa(root);
    if (rootKind == ICAL_VEVENT_COMPONENT || rootKind == ICAL_VTODO_COMPONENT) {
        components << root;
    } else {
        for (icalcomponent* c = icalcomponent_get_first_component(root, ICAL_ANY_COMPONENT); c;
             c = icalcomponent_get_next_component(root, ICAL_ANY_COMPONENT))
            components << c;
    }
    // The UID, unless the file's name already says it.
    const auto uidOf = [&stem](icalcomponent* c) {
        const QString uid = textOf(icalcomponent_get_uid(c));
        return uid == stem ? QString() : uid;
    };

    for (icalcomponent* c : components) {
        const icalcomponent_kind kind = icalcomponent_isa(c);
        if (kind == ICAL_VEVENT_COMPONENT) {
            EventItem item;
            const auto span = spanOf(c, zones, localZone, &item.allDay);
            if (!span)
                continue; // An event without a readable start is skipped; the others stay.
            item.uid = uidOf(c);
            item.title = optionalTextOf(icalcomponent_get_summary(c));
            item.start = span->start.toUTC();
            item.end = span->end.toUTC();
            if (icalproperty* rid = icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY)) {
                const icaltimetype t = icalproperty_get_recurrenceid(rid);
                item.recurrenceId = toDateTime(t, zones.basisOf(rid, t), localZone).toUTC();
            } else if (icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY)
                || icalcomponent_get_first_property(c, ICAL_RDATE_PROPERTY)) {
                item.repeating = Recurrence::of(c, zones, localZone, item.allDay);
            }
            file->m_events.push_back(std::move(item));
        } else if (kind == ICAL_VTODO_COMPONENT) {
            TodoItem item;
            item.uid = uidOf(c);
            item.title = optionalTextOf(icalcomponent_get_summary(c));
            const icalproperty_status status = icalcomponent_get_status(c);
            item.done = status == ICAL_STATUS_COMPLETED || status == ICAL_STATUS_CANCELLED
                || icalcomponent_get_first_property(c, ICAL_COMPLETED_PROPERTY);
            if (icalproperty* dueProp = icalcomponent_get_first_property(c, ICAL_DUE_PROPERTY))
                item.due = dueOf(dueProp, zones, localZone);
            file->m_todos.push_back(std::move(item));
        }
    }
    icalcomponent_free(root);
    file->m_todos.shrink_to_fit();
    return file;
}

void ParsedFile::occurrences(const QDateTime& start, const QDateTime& end, const QString& fallbackId,
    QList<EventStore::Event>& out, QList<CutShort>& cutShort) const
{
    if (!start.isValid() || !end.isValid() || start >= end)
        return;
    QHash<QString, QSet<qint64>> overridden;
    if (m_events.size() > 1)
        for (const EventItem& item : m_events)
            if (item.recurrenceId)
                overridden[item.uid].insert(item.recurrenceId->toMSecsSinceEpoch());

    Budget budget;
    for (const EventItem& item : m_events)
        if (const auto bound = appendOccurrences(item, overridden.value(item.uid), start, end, m_localZone, fallbackId, budget, out))
            cutShort.append({ item.title.value_or(item.uid.isEmpty() ? fallbackId : item.uid), *bound });
}

} // namespace platform::Ical

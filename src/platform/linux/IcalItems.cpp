#include "platform/linux/IcalItems.h"

#include <QHash>
#include <QSet>
#include <mutex>
#include <libical/ical.h>

namespace platform::Ical {

namespace {

// A repeating rule is walked at most this many steps per read and gives at most this many
// occurrences, so a rule that repeats every second since long ago costs a bounded amount of work.
constexpr int kMaxStepsPerRule = 200000;
constexpr int kMaxOccurrencesPerRule = 2000;

QString text(const char* s)
{
    return s ? QString::fromUtf8(s) : QString();
}

std::optional<QString> optionalText(const char* s)
{
    if (!s)
        return std::nullopt;
    return QString::fromUtf8(s);
}

QString tzidOf(icalproperty* p)
{
    if (!p)
        return {};
    icalparameter* param = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER);
    return param ? text(icalparameter_get_tzid(param)) : QString();
}

// How a property's wall-clock times map to instants: UTC, a named zone, a zone only libical
// knows (from a VTIMEZONE), or floating in the user's zone.
struct TimeBasis {
    std::optional<QTimeZone> zone;
    icaltimezone* icalZone = nullptr;
    bool utc = false;
};

// Making a QTimeZone reads the zone's file; thousands of events share a handful of zones.
std::optional<QTimeZone> namedZone(const QString& tzid)
{
    static std::mutex mutex;
    static QHash<QString, std::optional<QTimeZone>> zones;
    std::lock_guard lock(mutex);
    auto it = zones.find(tzid);
    if (it == zones.end()) {
        const QTimeZone zone(tzid.toUtf8());
        it = zones.insert(tzid, zone.isValid() ? std::optional(zone) : std::nullopt);
    }
    return *it;
}

TimeBasis basisOf(icalproperty* p, const icaltimetype& t)
{
    TimeBasis b;
    if (icaltime_is_utc(t)) {
        b.utc = true;
        return b;
    }
    const QString tzid = tzidOf(p);
    if (!tzid.isEmpty()) {
        if (const auto zone = namedZone(tzid))
            b.zone = zone;
        else if (t.zone)
            b.icalZone = const_cast<icaltimezone*>(t.zone);
        else if (auto* builtin = icaltimezone_get_builtin_timezone(tzid.toUtf8().constData()))
            b.icalZone = builtin;
    }
    return b;
}

QDateTime toDateTime(icaltimetype t, const TimeBasis& basis, const QTimeZone& local)
{
    if (icaltime_is_null_time(t))
        return {};
    const QDate date(t.year, t.month, t.day);
    if (t.is_date)
        return date.startOfDay(local);
    const QTime time(t.hour, t.minute, t.second);
    if (basis.utc)
        return QDateTime(date, time, QTimeZone::utc());
    if (basis.zone)
        return QDateTime(date, time, *basis.zone);
    if (basis.icalZone) {
        t.zone = basis.icalZone;
        const icaltimetype u = icaltime_convert_to_zone(t, icaltimezone_get_utc_timezone());
        return QDateTime(QDate(u.year, u.month, u.day), QTime(u.hour, u.minute, u.second), QTimeZone::utc());
    }
    return QDateTime(date, time, local);
}

// The wall-clock fields of instant in the basis' zone, for starting a rule's walk there.
icaltimetype toIcal(const QDateTime& instant, icaltimetype like, const TimeBasis& basis, const QTimeZone& local)
{
    QDateTime wall;
    if (basis.utc)
        wall = instant.toUTC();
    else if (basis.zone)
        wall = instant.toTimeZone(*basis.zone);
    else if (basis.icalZone)
        return like; // No Qt zone to convert into: the walk starts at DTSTART.
    else
        wall = instant.toTimeZone(local);
    like.year = wall.date().year();
    like.month = wall.date().month();
    like.day = wall.date().day();
    if (!like.is_date) {
        like.hour = wall.time().hour();
        like.minute = wall.time().minute();
        like.second = wall.time().second();
    }
    return like;
}

struct Span {
    QDateTime start;
    QDateTime end;
};

// Start and end of a VEVENT; an all-day event without an end lasts its day.
std::optional<Span> spanOf(icalcomponent* c, const QTimeZone& local, TimeBasis* basisOut, bool* allDayOut)
{
    icalproperty* startProp = icalcomponent_get_first_property(c, ICAL_DTSTART_PROPERTY);
    if (!startProp)
        return std::nullopt;
    const icaltimetype start = icalproperty_get_dtstart(startProp);
    if (icaltime_is_null_time(start) || !icaltime_is_valid_time(start))
        return std::nullopt;
    const TimeBasis basis = basisOf(startProp, start);
    Span span { toDateTime(start, basis, local), {} };
    if (!span.start.isValid())
        return std::nullopt;
    if (icalproperty* endProp = icalcomponent_get_first_property(c, ICAL_DTEND_PROPERTY)) {
        const icaltimetype end = icalproperty_get_dtend(endProp);
        span.end = toDateTime(end, basisOf(endProp, end), local);
    } else if (icalproperty* durProp = icalcomponent_get_first_property(c, ICAL_DURATION_PROPERTY)) {
        const icaldurationtype d = icalproperty_get_duration(durProp);
        const int seconds = icaldurationtype_as_int(d);
        span.end = start.is_date ? span.start.addDays(seconds / 86400) : span.start.addSecs(seconds);
    } else {
        span.end = start.is_date ? span.start.addDays(1) : span.start;
    }
    if (!span.end.isValid() || span.end < span.start)
        span.end = span.start;
    if (basisOut)
        *basisOut = basis;
    if (allDayOut)
        *allDayOut = start.is_date;
    return span;
}

bool overlaps(const QDateTime& s, const QDateTime& e, const QDateTime& start, const QDateTime& end)
{
    return s < end && (e > start || s >= start);
}

EventStore::Event toEvent(const EventItem& item, const QDateTime& s, const QDateTime& e, const QString& fallbackId)
{
    EventStore::Event ev;
    ev.identifier = item.uid.isEmpty() ? (fallbackId.isEmpty() ? std::nullopt : std::optional(fallbackId)) : std::optional(item.uid);
    ev.title = item.title;
    ev.start = s;
    ev.end = e;
    ev.allDay = item.allDay;
    return ev;
}

void freeString(char* s)
{
    free(s);
}

QByteArray serialise(icalcomponent* root)
{
    char* s = icalcomponent_as_ical_string_r(root);
    const QByteArray out(s ? s : "");
    freeString(s);
    return out;
}

icaltimetype utcNow(const QDateTime& now)
{
    return icaltime_from_timet_with_zone(time_t(now.toSecsSinceEpoch()), 0, icaltimezone_get_utc_timezone());
}

icalcomponent* findTodo(icalcomponent* root, const QString& uid)
{
    auto matches = [&](icalcomponent* c) { return icalcomponent_isa(c) == ICAL_VTODO_COMPONENT && text(icalcomponent_get_uid(c)) == uid; };
    if (matches(root))
        return root;
    for (icalcomponent* c = icalcomponent_get_first_component(root, ICAL_VTODO_COMPONENT); c;
         c = icalcomponent_get_next_component(root, ICAL_VTODO_COMPONENT))
        if (matches(c))
            return c;
    return nullptr;
}

void replaceProperty(icalcomponent* c, icalproperty_kind kind, icalproperty* fresh)
{
    while (icalproperty* old = icalcomponent_get_first_property(c, kind)) {
        icalcomponent_remove_property(c, old);
        icalproperty_free(old);
    }
    icalcomponent_add_property(c, fresh);
}

} // namespace

struct Recurrence {
    icaltimetype dtstart {};
    TimeBasis basis;
    // RRULE values as written: parsed, a rule weighs some 3 KB.
    std::vector<QByteArray> rules;
    std::vector<QDateTime> dates;
    QSet<qint64> exceptions;
};

namespace {

std::shared_ptr<const Recurrence> recurrenceOf(icalcomponent* c, const QTimeZone& local)
{
    auto r = std::make_shared<Recurrence>();
    icalproperty* startProp = icalcomponent_get_first_property(c, ICAL_DTSTART_PROPERTY);
    r->dtstart = icalproperty_get_dtstart(startProp);
    r->basis = basisOf(startProp, r->dtstart);
    // The zone libical read may be one of the file's VTIMEZONEs, gone with the tree; the basis
    // says how times map to instants.
    if (!r->basis.icalZone && !r->basis.utc)
        r->dtstart.zone = nullptr;
    for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_RRULE_PROPERTY)) {
        char* value = icalproperty_get_value_as_string_r(p);
        if (value)
            r->rules.emplace_back(value);
        freeString(value);
    }
    for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_RDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_RDATE_PROPERTY)) {
        const icaldatetimeperiodtype d = icalproperty_get_rdate(p);
        if (!icaltime_is_null_time(d.time))
            r->dates.push_back(toDateTime(d.time, basisOf(p, d.time), local));
    }
    for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_EXDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_EXDATE_PROPERTY)) {
        const icaltimetype t = icalproperty_get_exdate(p);
        r->exceptions.insert(toDateTime(t, basisOf(p, t), local).toMSecsSinceEpoch());
    }
    r->rules.shrink_to_fit();
    r->dates.shrink_to_fit();
    r->exceptions.squeeze();
    return r;
}

} // namespace

std::unique_ptr<ParsedFile> ParsedFile::parse(const QByteArray& bytes, const QTimeZone& localZone)
{
    std::unique_ptr<ParsedFile> file(new ParsedFile);
    file->m_localZone = localZone;
    icalcomponent* root = icalparser_parse_string(bytes.constData());
    if (!root)
        return file;

    QList<icalcomponent*> components;
    const icalcomponent_kind rootKind = icalcomponent_isa(root);
    if (rootKind == ICAL_VEVENT_COMPONENT || rootKind == ICAL_VTODO_COMPONENT) {
        components << root;
    } else {
        for (icalcomponent* c = icalcomponent_get_first_component(root, ICAL_ANY_COMPONENT); c;
             c = icalcomponent_get_next_component(root, ICAL_ANY_COMPONENT))
            components << c;
    }
    bool zoneInFile = false;

    for (icalcomponent* c : components) {
        const icalcomponent_kind kind = icalcomponent_isa(c);
        if (kind == ICAL_VEVENT_COMPONENT) {
            EventItem item;
            TimeBasis basis;
            const auto span = spanOf(c, localZone, &basis, &item.allDay);
            if (!span)
                continue; // An event without a readable start is skipped; the others stay.
            item.uid = text(icalcomponent_get_uid(c));
            item.title = optionalText(icalcomponent_get_summary(c));
            item.zone = span->start.timeZone();
            item.start = span->start.toUTC();
            item.end = span->end.toUTC();
            if (icalproperty* rid = icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY)) {
                const icaltimetype t = icalproperty_get_recurrenceid(rid);
                item.recurrenceId = toDateTime(t, basisOf(rid, t), localZone);
            } else if (icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY)
                || icalcomponent_get_first_property(c, ICAL_RDATE_PROPERTY)) {
                item.repeating = recurrenceOf(c, localZone);
                zoneInFile = zoneInFile || item.repeating->basis.icalZone;
            }
            file->m_events.push_back(std::move(item));
        } else if (kind == ICAL_VTODO_COMPONENT) {
            TodoItem item;
            item.uid = text(icalcomponent_get_uid(c));
            item.title = optionalText(icalcomponent_get_summary(c));
            const icalproperty_status status = icalcomponent_get_status(c);
            item.done = status == ICAL_STATUS_COMPLETED || status == ICAL_STATUS_CANCELLED
                || icalcomponent_get_first_property(c, ICAL_COMPLETED_PROPERTY);
            if (icalproperty* dueProp = icalcomponent_get_first_property(c, ICAL_DUE_PROPERTY)) {
                const icaltimetype t = icalproperty_get_due(dueProp);
                if (!icaltime_is_null_time(t) && icaltime_is_valid_time(t)) {
                    EventStore::DueComponents due { QDate(t.year, t.month, t.day), std::nullopt, std::nullopt };
                    if (!t.is_date) {
                        const TimeBasis basis = basisOf(dueProp, t);
                        due.time = QTime(t.hour, t.minute, t.second);
                        if (basis.utc) {
                            due.zone = QTimeZone::utc();
                        } else if (basis.zone) {
                            due.zone = basis.zone;
                        } else if (basis.icalZone) {
                            const QDateTime u = toDateTime(t, basis, localZone);
                            due = { u.date(), u.time(), QTimeZone::utc() };
                        }
                    }
                    if (due.date.isValid())
                        item.due = due;
                }
            }
            file->m_todos.push_back(std::move(item));
        }
    }
    // A zone of libical's own may be one of the file's VTIMEZONEs, which live in its tree.
    if (zoneInFile)
        file->m_root = root;
    else
        icalcomponent_free(root);
    file->m_events.shrink_to_fit();
    file->m_todos.shrink_to_fit();
    return file;
}

ParsedFile::~ParsedFile()
{
    if (m_root)
        icalcomponent_free(m_root);
}

void ParsedFile::occurrences(const QDateTime& start, const QDateTime& end, const QString& fallbackId,
    QList<EventStore::Event>& out, int& budget) const
{
    QHash<QString, QSet<qint64>> overridden;
    if (m_events.size() > 1)
        for (const EventItem& item : m_events)
            if (item.recurrenceId)
                overridden[item.uid].insert(item.recurrenceId->toMSecsSinceEpoch());

    for (const EventItem& item : m_events) {
        // Single events always count; only repeating ones draw on the budget.
        if (!item.repeating) {
            if (overlaps(item.start, item.end, start, end))
                out.append(toEvent(item, item.start.toTimeZone(item.zone), item.end.toTimeZone(item.zone), fallbackId));
            continue;
        }
        if (budget <= 0)
            continue;
        const Recurrence& recurrence = *item.repeating;
        const icaltimetype dtstart = recurrence.dtstart;
        const TimeBasis& basis = recurrence.basis;
        const qint64 lengthSecs = item.start.secsTo(item.end);
        const qint64 lengthDays
            = item.allDay ? item.start.toTimeZone(item.zone).date().daysTo(item.end.toTimeZone(item.zone).date()) : 0;
        auto endOf = [&](const QDateTime& s) { return item.allDay ? s.addDays(lengthDays) : s.addSecs(lengthSecs); };

        QSet<qint64> skip = overridden.value(item.uid);
        skip.unite(recurrence.exceptions);

        QSet<qint64> seen;
        int given = 0;
        auto add = [&](const QDateTime& s) {
            const qint64 key = s.toMSecsSinceEpoch();
            if (skip.contains(key) || seen.contains(key))
                return;
            seen.insert(key);
            const QDateTime e = endOf(s);
            if (budget > 0 && given < kMaxOccurrencesPerRule && overlaps(s, e, start, end)) {
                out.append(toEvent(item, s, e, fallbackId));
                --budget;
                ++given;
            }
        };

        for (const QDateTime& date : recurrence.dates)
            add(date);

        for (const QByteArray& text : recurrence.rules) {
            const icalrecurrencetype rule = icalrecurrencetype_from_string(text.constData());
            if (rule.freq == ICAL_NO_RECURRENCE)
                continue;
            icalrecur_iterator* it = icalrecur_iterator_new(rule, dtstart);
            if (!it)
                continue;
            // Jump close to the range instead of walking from DTSTART (not allowed with COUNT); the
            // two hours cover a change of clocks between the zone and the range.
            const QDateTime from = start.addSecs(-std::max<qint64>(lengthSecs, lengthDays * 86400) - 7200);
            if (rule.count == 0 && from > item.start)
                icalrecur_iterator_set_start(it, toIcal(from, dtstart, basis, m_localZone));
            for (int steps = 0; steps < kMaxStepsPerRule && budget > 0 && given < kMaxOccurrencesPerRule; ++steps) {
                const icaltimetype next = icalrecur_iterator_next(it);
                if (icaltime_is_null_time(next))
                    break;
                const QDateTime s = toDateTime(next, basis, m_localZone);
                if (!s.isValid())
                    continue;
                if (s >= end)
                    break;
                add(s);
            }
            icalrecur_iterator_free(it);
        }
    }
}

std::optional<QByteArray> completed(const QByteArray& bytes, const QString& uid, const QDateTime& now)
{
    icalcomponent* root = icalparser_parse_string(bytes.constData());
    if (!root)
        return std::nullopt;
    std::optional<QByteArray> out;
    if (icalcomponent* todo = findTodo(root, uid)) {
        const icaltimetype stamp = utcNow(now);
        replaceProperty(todo, ICAL_STATUS_PROPERTY, icalproperty_new_status(ICAL_STATUS_COMPLETED));
        replaceProperty(todo, ICAL_COMPLETED_PROPERTY, icalproperty_new_completed(stamp));
        replaceProperty(todo, ICAL_PERCENTCOMPLETE_PROPERTY, icalproperty_new_percentcomplete(100));
        replaceProperty(todo, ICAL_LASTMODIFIED_PROPERTY, icalproperty_new_lastmodified(stamp));
        replaceProperty(todo, ICAL_DTSTAMP_PROPERTY, icalproperty_new_dtstamp(stamp));
        out = serialise(root);
    }
    icalcomponent_free(root);
    return out;
}

QByteArray newTodo(const QString& uid, const QString& title, const QDateTime& now)
{
    const icaltimetype stamp = utcNow(now);
    icalcomponent* todo = icalcomponent_vanew(ICAL_VTODO_COMPONENT,
        icalproperty_new_uid(uid.toUtf8().constData()),
        icalproperty_new_dtstamp(stamp),
        icalproperty_new_created(stamp),
        icalproperty_new_summary(title.toUtf8().constData()),
        icalproperty_new_status(ICAL_STATUS_NEEDSACTION),
        static_cast<void*>(nullptr));
    icalcomponent* root = icalcomponent_vanew(ICAL_VCALENDAR_COMPONENT,
        icalproperty_new_version("2.0"),
        icalproperty_new_prodid("-//Orvinta//Orvinta//EN"),
        todo,
        static_cast<void*>(nullptr));
    const QByteArray out = serialise(root);
    icalcomponent_free(root);
    return out;
}

} // namespace platform::Ical

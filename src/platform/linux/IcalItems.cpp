#include "platform/linux/IcalItems.h"

#include "platform/linux/RecurrenceRule.h"

#include <QHash>
#include <QSet>
#include <mutex>
#include <libical/ical.h>

namespace platform::Ical {

namespace {

// On Qt 6.4 every QTimeZone::utc() is a zone object of its own: one is shared.
const QTimeZone& utcZone()
{
    static const QTimeZone zone = QTimeZone::utc();
    return zone;
}

// libical fills its built-in zones, and the UTC zone, lazily into shared tables it does not
// guard; calendar files are read on several threads, so every use of them holds this lock.
std::mutex& libicalZones()
{
    static std::mutex mutex;
    return mutex;
}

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
        else {
            const std::lock_guard lock(libicalZones());
            b.icalZone = icaltimezone_get_builtin_timezone(tzid.toUtf8().constData());
        }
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
    // A UTC time is kept as such, with no zone object behind it.
    if (basis.utc)
        return QDateTime(date, time, Qt::UTC);
    if (basis.zone)
        return QDateTime(date, time, *basis.zone);
    if (basis.icalZone) {
        t.zone = basis.icalZone;
        const std::lock_guard lock(libicalZones());
        const icaltimetype u = icaltime_convert_to_zone(t, icaltimezone_get_utc_timezone());
        return QDateTime(QDate(u.year, u.month, u.day), QTime(u.hour, u.minute, u.second), Qt::UTC);
    }
    return QDateTime(date, time, local);
}

// The wall clock of instant in the basis' zone, where rules are walked.
WallTime wallOf(const QDateTime& instant, const TimeBasis& basis, const QTimeZone& local)
{
    QDateTime wall;
    if (basis.utc) {
        wall = instant.toUTC();
    } else if (basis.zone) {
        wall = instant.toTimeZone(*basis.zone);
    } else if (basis.icalZone) {
        const std::lock_guard lock(libicalZones());
        const icaltimetype t = icaltime_from_timet_with_zone(time_t(instant.toSecsSinceEpoch()), 0, basis.icalZone);
        return WallTime::of(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second));
    } else {
        wall = instant.toTimeZone(local);
    }
    return WallTime::of(wall.date(), wall.time());
}

struct Span {
    QDateTime start;
    QDateTime end;
};

// Start and end of a VEVENT; an all-day event without an end lasts its day.
std::optional<Span> spanOf(icalcomponent* c, const QTimeZone& local, bool* allDayOut)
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
    const std::lock_guard lock(libicalZones());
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
    // DTSTART on its own wall clock; a day for an all-day event, whose days are the user's.
    WallTime start;
    TimeBasis basis;
    // RRULE values as written: a parsed rule weighs several times its text.
    std::vector<QByteArray> rules;
    std::vector<QDateTime> dates;
    QSet<qint64> exceptions;
};

namespace {

std::shared_ptr<const Recurrence> recurrenceOf(icalcomponent* c, const QTimeZone& local, bool allDay)
{
    auto r = std::make_shared<Recurrence>();
    icalproperty* startProp = icalcomponent_get_first_property(c, ICAL_DTSTART_PROPERTY);
    const icaltimetype dtstart = icalproperty_get_dtstart(startProp);
    // A day's occurrences are days on the user's wall clock, whatever zone the file names.
    if (!allDay)
        r->basis = basisOf(startProp, dtstart);
    r->start = allDay ? WallTime::of(QDate(dtstart.year, dtstart.month, dtstart.day))
                      : WallTime::of(QDate(dtstart.year, dtstart.month, dtstart.day), QTime(dtstart.hour, dtstart.minute, dtstart.second));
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

// The instant of a rule's wall-clock time.
QDateTime instantOf(const WallTime& t, const Recurrence& r, bool allDay, const QTimeZone& local)
{
    if (allDay)
        return t.date().startOfDay(local);
    icaltimetype ical = icaltime_null_time();
    const QDate date = t.date();
    const QTime time = t.time();
    ical.year = date.year();
    ical.month = date.month();
    ical.day = date.day();
    ical.hour = time.hour();
    ical.minute = time.minute();
    ical.second = time.second();
    return toDateTime(ical, r.basis, local);
}

// UNTIL on the rule's wall clock: a UTC time moved there, a day taken whole.
std::optional<WallTime> untilOn(const Ical::RecurrenceRule& rule, const Recurrence& r, bool allDay, const QTimeZone& local)
{
    const auto& until = rule.until();
    if (!until)
        return std::nullopt;
    if (!until->time)
        return WallTime { until->date.toJulianDay(), allDay ? 0 : 86399 };
    if (until->utc) {
        const QDateTime instant(until->date, *until->time, Qt::UTC);
        return allDay ? WallTime::of(instant.toTimeZone(local).date()) : wallOf(instant, r.basis, local);
    }
    return allDay ? WallTime::of(until->date) : WallTime::of(until->date, *until->time);
}

} // namespace

std::shared_ptr<const ParsedFile> ParsedFile::parse(const QByteArray& bytes, const QTimeZone& localZone, const QString& stem)
{
    auto file = std::make_shared<ParsedFile>(Private {});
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
    // The UID, unless the file's name already says it.
    const auto uidOf = [&stem](icalcomponent* c) {
        const QString uid = text(icalcomponent_get_uid(c));
        return uid == stem ? QString() : uid;
    };

    for (icalcomponent* c : components) {
        const icalcomponent_kind kind = icalcomponent_isa(c);
        if (kind == ICAL_VEVENT_COMPONENT) {
            EventItem item;
            const auto span = spanOf(c, localZone, &item.allDay);
            if (!span)
                continue; // An event without a readable start is skipped; the others stay.
            item.uid = uidOf(c);
            item.title = optionalText(icalcomponent_get_summary(c));
            item.start = span->start.toUTC();
            item.end = span->end.toUTC();
            if (icalproperty* rid = icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY)) {
                const icaltimetype t = icalproperty_get_recurrenceid(rid);
                item.recurrenceId = toDateTime(t, basisOf(rid, t), localZone).toUTC();
            } else if (icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY)
                || icalcomponent_get_first_property(c, ICAL_RDATE_PROPERTY)) {
                item.repeating = recurrenceOf(c, localZone, item.allDay);
                zoneInFile = zoneInFile || item.repeating->basis.icalZone;
            }
            file->m_events.push_back(std::move(item));
        } else if (kind == ICAL_VTODO_COMPONENT) {
            TodoItem item;
            item.uid = uidOf(c);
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
                            due.zone = utcZone();
                        } else if (basis.zone) {
                            due.zone = basis.zone;
                        } else if (basis.icalZone) {
                            const QDateTime u = toDateTime(t, basis, localZone);
                            due = { u.date(), u.time(), utcZone() };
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
    file->m_todos.shrink_to_fit();
    return file;
}

ParsedFile::~ParsedFile()
{
    if (m_root)
        icalcomponent_free(m_root);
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

    qint64 fileSteps = kMaxStepsPerFile;
    for (const EventItem& item : m_events) {
        if (!item.repeating) {
            if (overlaps(item.start, item.end, start, end))
                out.append(toEvent(item, item.start, item.end, fallbackId));
            continue;
        }
        const Recurrence& recurrence = *item.repeating;
        const qint64 lengthSecs = item.start.secsTo(item.end);
        const qint64 lengthDays
            = item.allDay ? item.start.toTimeZone(m_localZone).date().daysTo(item.end.toTimeZone(m_localZone).date()) : 0;
        auto endOf = [&](const QDateTime& s) { return item.allDay ? s.addDays(lengthDays) : s.addSecs(lengthSecs); };

        QSet<qint64> skip = overridden.value(item.uid);
        skip.unite(recurrence.exceptions);

        QSet<qint64> seen;
        int given = 0;
        bool cut = false;
        // Takes one occurrence; false once the series has given all it may.
        auto add = [&](const QDateTime& s) {
            const qint64 key = s.toMSecsSinceEpoch();
            if (!s.isValid() || skip.contains(key) || seen.contains(key))
                return true;
            seen.insert(key);
            const QDateTime e = endOf(s);
            if (!overlaps(s, e, start, end))
                return true;
            if (given == kMaxOccurrencesPerSeries) {
                cut = true;
                return false;
            }
            out.append(toEvent(item, s.toUTC(), e.toUTC(), fallbackId));
            ++given;
            return true;
        };

        // DTSTART is always the first occurrence, whether or not the rule gives it.
        add(item.start);
        for (const QDateTime& date : recurrence.dates)
            add(date);

        // Walked on the event's wall clock from before the range (by the event's length, so an
        // occurrence that began earlier and still runs is found) to after it, by a margin that
        // covers a change of clocks; add() keeps what overlaps exactly.
        const qint64 margin = 3 * 3600;
        const WallTime from = WallTime::fromSeconds(wallOf(start, recurrence.basis, m_localZone).seconds()
            - std::max<qint64>(lengthSecs, lengthDays * 86400) - margin);
        const WallTime to = WallTime::fromSeconds(wallOf(end, recurrence.basis, m_localZone).seconds() + margin);
        // The series' rules share its steps, which come out of the file's.
        qint64 steps = std::min(kMaxStepsPerSeries, fileSteps);
        const qint64 seriesSteps = steps;
        bool costly = false;
        for (const QByteArray& text : recurrence.rules) {
            const auto rule = RecurrenceRule::parse(text);
            if (!rule)
                continue; // A rule we cannot follow leaves the event at its start.
            const auto walked = rule->walk(recurrence.start, item.allDay, untilOn(*rule, recurrence, item.allDay, m_localZone),
                from, to, steps, [&](const WallTime& t) { return add(instantOf(t, recurrence, item.allDay, m_localZone)); });
            costly = costly || walked == RecurrenceRule::Walk::outOfSteps;
        }
        fileSteps -= seriesSteps - steps;
        if (cut || costly)
            cutShort.append({ item.title.value_or(item.uid.isEmpty() ? fallbackId : item.uid),
                cut ? CutShort::Bound::occurrences : CutShort::Bound::steps });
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

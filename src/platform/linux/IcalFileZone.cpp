#include "platform/linux/IcalFileZone.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QHash>
#include <QTime>
#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <libical/ical.h>

namespace platform::Ical {

namespace {

constexpr qint64 kEpochJulianDay = 2440588;

const WallTime kFirst = WallTime::of(QDate(1900, 1, 1));
const WallTime kEnd = WallTime::of(QDate(2200, 1, 1));

// A change as read: its instant, the offset it sets and the one it ends.
struct Onset {
    qint64 at;
    int offset;
    int offsetBefore;
};

WallTime wallOf(const icaltimetype& t)
{
    return WallTime::of(QDate(t.year, t.month, t.day), t.is_date ? QTime(0, 0) : QTime(t.hour, t.minute, t.second));
}

// The changes one STANDARD or DAYLIGHT observance makes: at its start, at each of its dates and
// at each time of its rules, all written on the wall clock it changes from. Its rules spend
// steps, which the zone's observances share.
void onsetsOf(icalcomponent* observance, qint64& steps, std::vector<Onset>& out)
{
    icalproperty* to = icalcomponent_get_first_property(observance, ICAL_TZOFFSETTO_PROPERTY);
    icalproperty* startProp = icalcomponent_get_first_property(observance, ICAL_DTSTART_PROPERTY);
    if (!to || !startProp)
        return;
    const int offset = icalproperty_get_tzoffsetto(to);
    icalproperty* from = icalcomponent_get_first_property(observance, ICAL_TZOFFSETFROM_PROPERTY);
    const int before = from ? icalproperty_get_tzoffsetfrom(from) : offset;
    const icaltimetype dtstart = icalproperty_get_dtstart(startProp);
    if (icaltime_is_null_time(dtstart) || !icaltime_is_valid_time(dtstart))
        return;
    const WallTime start = wallOf(dtstart);
    const auto add = [&](qint64 at) {
        if (out.size() >= size_t(FileZone::kMaxChanges))
            return false;
        out.push_back({ at, offset, before });
        return true;
    };
    add(epochSeconds(start) - before);
    for (icalproperty* p = icalcomponent_get_first_property(observance, ICAL_RDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(observance, ICAL_RDATE_PROPERTY)) {
        const icaltimetype t = icalproperty_get_rdate(p).time;
        if (!icaltime_is_null_time(t) && icaltime_is_valid_time(t))
            add(epochSeconds(wallOf(t)) - (icaltime_is_utc(t) ? 0 : before));
    }
    for (icalproperty* p = icalcomponent_get_first_property(observance, ICAL_RRULE_PROPERTY); p;
         p = icalcomponent_get_next_property(observance, ICAL_RRULE_PROPERTY)) {
        char* value = icalproperty_get_value_as_string_r(p);
        const auto rule = RecurrenceRule::parse(value ? QByteArrayView(value) : QByteArrayView());
        free(value);
        if (!rule)
            continue;
        std::optional<WallTime> until;
        if (const auto& u = rule->until()) {
            if (!u->time)
                until = WallTime { u->date.toJulianDay(), 86399 };
            else if (u->utc)
                until = wallTimeAt(epochSeconds(WallTime::of(u->date, *u->time)) + before);
            else
                until = WallTime::of(u->date, *u->time);
        }
        rule->walk(start, false, until, kFirst, kEnd, steps,
            [&](WallTime t) { return add(epochSeconds(t) - before); });
    }
}

} // namespace

qint64 epochSeconds(WallTime t)
{
    return t.seconds() - kEpochJulianDay * 86400;
}

WallTime wallTimeAt(qint64 epochSeconds)
{
    return WallTime::fromSeconds(epochSeconds + kEpochJulianDay * 86400);
}

std::shared_ptr<const FileZone> FileZone::of(icalcomponent* vtimezone)
{
    char* text = icalcomponent_as_ical_string_r(vtimezone);
    const QByteArray key(text ? text : "");
    free(text);
    static std::mutex mutex;
    static QHash<QByteArray, std::weak_ptr<const FileZone>> read;
    {
        const std::lock_guard lock(mutex);
        if (auto zone = read.value(key).lock())
            return zone;
    }

    std::vector<Onset> changes;
    qint64 steps = kMaxSteps;
    for (icalcomponent* c = icalcomponent_get_first_component(vtimezone, ICAL_ANY_COMPONENT); c;
         c = icalcomponent_get_next_component(vtimezone, ICAL_ANY_COMPONENT)) {
        const icalcomponent_kind kind = icalcomponent_isa(c);
        if (kind == ICAL_XSTANDARD_COMPONENT || kind == ICAL_XDAYLIGHT_COMPONENT)
            onsetsOf(c, steps, changes);
    }
    if (changes.empty())
        return nullptr;
    std::stable_sort(changes.begin(), changes.end(), [](const Onset& a, const Onset& b) { return a.at < b.at; });
    auto zone = std::make_shared<FileZone>(Private {});
    zone->m_first = changes.front().offsetBefore;
    zone->m_changes.reserve(changes.size());
    for (const Onset& c : changes)
        zone->m_changes.push_back({ c.at, c.offset });

    const std::lock_guard lock(mutex);
    // Zones no file uses any more are dropped whenever the table has doubled.
    static qsizetype sweepAt = 64;
    if (read.size() >= sweepAt) {
        read.removeIf([](const auto& entry) { return entry.value().expired(); });
        sweepAt = std::max<qsizetype>(64, 2 * read.size());
    }
    read.insert(key, zone);
    return zone;
}

int FileZone::offsetAt(qint64 instant) const
{
    const auto after = std::upper_bound(m_changes.begin(), m_changes.end(), instant,
        [](qint64 t, const Change& c) { return t < c.at; });
    return after == m_changes.begin() ? m_first : std::prev(after)->offset;
}

} // namespace platform::Ical

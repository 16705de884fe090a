#include "platform/linux/IcalZones.h"

#include "platform/WallClockMath.h"
#include "platform/ZoneNames.h"
#include "platform/linux/IcalText.h"

#include <QDate>
#include <QTime>

namespace platform::Ical {

namespace {

QString tzidOf(icalproperty* p)
{
    if (!p)
        return {};
    icalparameter* param = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER);
    return param ? textOf(icalparameter_get_tzid(param)) : QString();
}

int offsetIn(const QTimeZone& zone, qint64 instant)
{
    return zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(instant, Qt::UTC));
}

// The instant of a wall-clock time, both in seconds since the epoch (the wall clock's as if it
// were UTC).
qint64 instantSeconds(qint64 wall, const TimeBasis& basis, const QTimeZone& local)
{
    if (basis.utc)
        return wall;
    if (basis.fileZone)
        return WallClockMath::instantOf(wall, [&](qint64 t) { return basis.fileZone->offsetAt(t); });
    const QTimeZone& zone = basis.zone ? *basis.zone : local;
    return WallClockMath::instantOf(wall, [&](qint64 t) { return offsetIn(zone, t); });
}

} // namespace

void fillLibicalZones()
{
    [[maybe_unused]] static const bool filled = icaltimezone_get_utc_timezone() != nullptr;
}

const QTimeZone& utcZone()
{
    static const QTimeZone zone = QTimeZone::utc();
    return zone;
}

TimeBasis FileZones::basisOf(icalproperty* p, const icaltimetype& t)
{
    TimeBasis b;
    if (icaltime_is_utc(t)) {
        b.utc = true;
        return b;
    }
    const QString tzid = tzidOf(p);
    if (tzid.isEmpty())
        return b;
    auto it = m_named.find(tzid);
    if (it == m_named.end())
        it = m_named.insert(tzid, named(tzid));
    return *it;
}

TimeBasis FileZones::named(const QString& tzid)
{
    TimeBasis b;
    b.zone = ZoneNames::zone(tzid);
    if (b.zone || m_defined == kMaxDefinedZones)
        return b;
    if (!m_indexed) {
        m_indexed = true;
        for (icalcomponent* c = icalcomponent_get_first_component(m_root, ICAL_VTIMEZONE_COMPONENT); c;
             c = icalcomponent_get_next_component(m_root, ICAL_VTIMEZONE_COMPONENT))
            if (icalproperty* id = icalcomponent_get_first_property(c, ICAL_TZID_PROPERTY))
                m_definitions.insert(textOf(icalproperty_get_tzid(id)), c);
    }
    if (icalcomponent* definition = m_definitions.value(tzid)) {
        ++m_defined;
        b.fileZone = FileZone::of(definition);
    }
    return b;
}

QDateTime toDateTime(const icaltimetype& t, const TimeBasis& basis, const QTimeZone& local)
{
    if (icaltime_is_null_time(t))
        return {};
    const QDate date(t.year, t.month, t.day);
    if (!date.isValid())
        return {};
    if (t.is_date)
        return date.startOfDay(local);
    const QTime time(t.hour, t.minute, t.second);
    if (!time.isValid())
        return {};
    return instantOf(WallTime::of(date, time), basis, local);
}

QDateTime instantOf(WallTime t, const TimeBasis& basis, const QTimeZone& local)
{
    // Kept in UTC, with no zone object behind it.
    return QDateTime::fromSecsSinceEpoch(instantSeconds(epochSeconds(t), basis, local), Qt::UTC);
}

WallTime wallOf(const QDateTime& instant, const TimeBasis& basis, const QTimeZone& local)
{
    const qint64 t = instant.toSecsSinceEpoch();
    if (basis.utc)
        return wallTimeAt(t);
    if (basis.fileZone)
        return wallTimeAt(t + basis.fileZone->offsetAt(t));
    return wallTimeAt(t + offsetIn(basis.zone ? *basis.zone : local, t));
}

} // namespace platform::Ical

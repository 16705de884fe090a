#include "platform/linux/IcalOccurrences.h"

#include "platform/linux/IcalRecurrence.h"
#include "platform/linux/IcalZones.h"
#include "platform/linux/RecurrenceRule.h"

#include <QByteArray>
#include <algorithm>
#include <optional>

namespace platform::Ical {

namespace {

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

// UNTIL on the rule's wall clock: a UTC time moved there, a day taken whole. A series of days
// ends on the day UNTIL names, wherever the user is.
std::optional<WallTime> untilOn(const RecurrenceRule& rule, const Recurrence& r, bool allDay, const QTimeZone& local)
{
    const auto& until = rule.until();
    if (!until)
        return std::nullopt;
    if (allDay)
        return WallTime::of(until->date);
    if (!until->time)
        return WallTime { until->date.toJulianDay(), 86399 };
    if (until->utc)
        return wallOf(QDateTime(until->date, *until->time, Qt::UTC), r.basis, local);
    return WallTime::of(until->date, *until->time);
}

} // namespace

std::optional<CutShort::Bound> appendOccurrences(const EventItem& item, const QSet<qint64>& overridden, const QDateTime& start,
    const QDateTime& end, const QTimeZone& local, const QString& fallbackId, Budget& budget, QList<EventStore::Event>& out)
{
    if (!item.repeating) {
        if (overlaps(item.start, item.end, start, end))
            out.append(toEvent(item, item.start, item.end, fallbackId));
        return std::nullopt;
    }
    const Recurrence& recurrence = *item.repeating;
    const qint64 lengthSecs = item.start.secsTo(item.end);
    const qint64 lengthDays = item.allDay ? item.start.toTimeZone(local).date().daysTo(item.end.toTimeZone(local).date()) : 0;
    auto endOf = [&](const QDateTime& s) { return item.allDay ? s.addDays(lengthDays) : s.addSecs(lengthSecs); };

    QSet<qint64> skip = overridden;
    skip.unite(recurrence.exceptions);

    QSet<qint64> seen;
    const qint64 allowed = std::min<qint64>(kMaxOccurrencesPerSeries, budget.occurrences);
    qint64 given = 0;
    bool cut = false;
    // Takes one occurrence; false once the series has given all it may.
    // periodEnd ends an RDATE period; an occurrence otherwise lasts as long as the event.
    auto add = [&](const QDateTime& s, const QDateTime& periodEnd = {}) {
        const qint64 key = s.toMSecsSinceEpoch();
        if (!s.isValid() || skip.contains(key) || seen.contains(key))
            return true;
        seen.insert(key);
        const QDateTime e = periodEnd.isValid() ? periodEnd : endOf(s);
        if (!overlaps(s, e, start, end))
            return true;
        if (given == allowed) {
            cut = true;
            return false;
        }
        out.append(toEvent(item, s.toUTC(), e.toUTC(), fallbackId));
        ++given;
        return true;
    };

    // DTSTART is always the first occurrence, whether or not the rule gives it.
    add(item.start);
    for (const Recurrence::Date& date : recurrence.dates)
        add(date.start, date.end);

    // Walked on the event's wall clock from before the range (by the event's length, so an
    // occurrence that began earlier and still runs is found) to after it, by a margin that
    // covers a change of clocks; add() keeps what overlaps exactly.
    const qint64 margin = 3 * 3600;
    const WallTime from = WallTime::fromSeconds(
        wallOf(start, recurrence.basis, local).seconds() - std::max<qint64>(lengthSecs, lengthDays * 86400) - margin);
    const WallTime to = WallTime::fromSeconds(wallOf(end, recurrence.basis, local).seconds() + margin);
    // The series' rules share its steps, which come out of the budget's.
    qint64 steps = std::min(kMaxStepsPerSeries, budget.steps);
    const qint64 seriesSteps = steps;
    bool costly = false;
    for (const QByteArray& text : recurrence.rules) {
        const auto rule = RecurrenceRule::parse(text);
        if (!rule)
            continue; // A rule we cannot follow leaves the event at its start.
        const auto walked = rule->walk(recurrence.start, item.allDay, untilOn(*rule, recurrence, item.allDay, local), from, to,
            steps, [&](const WallTime& t) {
                return add(item.allDay ? t.date().startOfDay(local) : instantOf(t, recurrence.basis, local));
            });
        costly = costly || walked == RecurrenceRule::Walk::outOfSteps;
    }
    budget.steps -= seriesSteps - steps;
    budget.occurrences -= given;
    if (cut)
        return CutShort::Bound::occurrences;
    if (costly)
        return CutShort::Bound::steps;
    return std::nullopt;
}

} // namespace platform::Ical

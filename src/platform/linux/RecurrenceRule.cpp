#include "platform/linux/RecurrenceRule.h"

#include <QByteArray>
#include <QList>
#include <algorithm>
#include <charconv>

namespace platform::Ical {

WallTime WallTime::of(const QDate& date, const QTime& time)
{
    return { date.toJulianDay(), time.isValid() ? time.msecsSinceStartOfDay() / 1000 : 0 };
}

WallTime WallTime::fromSeconds(qint64 seconds)
{
    qint64 day = seconds / 86400;
    qint64 rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --day;
    }
    return { day, int(rest) };
}

namespace {

// Walks stop here: no calendar looks further, and dates stay well inside QDate's range.
const qint64 kLastDay = QDate(9999, 12, 31).toJulianDay();

std::optional<int> number(QByteArray text)
{
    text = text.trimmed();
    if (text.startsWith('+'))
        text.remove(0, 1);
    if (text.isEmpty())
        return std::nullopt;
    int value = 0;
    const char* last = text.constData() + text.size();
    const auto [end, error] = std::from_chars(text.constData(), last, value);
    if (error != std::errc() || end != last)
        return std::nullopt;
    return value;
}

// 1 = Monday … 7 = Sunday, as QDate counts them.
std::optional<int> weekday(const QByteArray& text)
{
    static const char* const names[] = { "MO", "TU", "WE", "TH", "FR", "SA", "SU" };
    const QByteArray upper = text.trimmed().toUpper();
    for (int i = 0; i < 7; ++i)
        if (upper == names[i])
            return i + 1;
    return std::nullopt;
}

// A comma list of whole numbers within [-high, -low] or [low, high] (negatives only when allowed).
bool numbers(const QByteArray& value, int low, int high, bool negatives, std::vector<int>& out)
{
    for (const QByteArray& item : value.split(',')) {
        const auto n = number(item);
        if (!n)
            return false;
        const int magnitude = *n < 0 ? -*n : *n;
        if ((*n < 0 && !negatives) || magnitude < low || magnitude > high)
            return false;
        out.push_back(*n);
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return true;
}

std::optional<RecurrenceRule::Until> untilOf(const QByteArray& value)
{
    QByteArray text = value.trimmed().toUpper();
    RecurrenceRule::Until until;
    if (text.endsWith('Z')) {
        until.utc = true;
        text.chop(1);
    }
    const qsizetype t = text.indexOf('T');
    until.date = QDate::fromString(QString::fromLatin1(t < 0 ? text : text.left(t)), QStringLiteral("yyyyMMdd"));
    if (!until.date.isValid())
        return std::nullopt;
    if (t >= 0) {
        const QTime time = QTime::fromString(QString::fromLatin1(text.mid(t + 1)), QStringLiteral("HHmmss"));
        if (!time.isValid())
            return std::nullopt;
        until.time = time;
    }
    return until;
}

bool contains(const std::vector<int>& list, int value)
{
    return std::binary_search(list.begin(), list.end(), value);
}

qint64 floorMod(qint64 value, qint64 divisor)
{
    const qint64 rest = value % divisor;
    return rest < 0 ? rest + divisor : rest;
}

int weekdayOf(qint64 julianDay)
{
    // Julian day 0 was a Monday.
    return int(floorMod(julianDay, 7)) + 1;
}

} // namespace

std::optional<RecurrenceRule> RecurrenceRule::parse(QByteArrayView text)
{
    RecurrenceRule rule;
    bool frequency = false;
    for (const QByteArray& part : text.toByteArray().split(';')) {
        if (part.trimmed().isEmpty())
            continue;
        const qsizetype equals = part.indexOf('=');
        if (equals < 0)
            return std::nullopt;
        const QByteArray key = part.left(equals).trimmed().toUpper();
        const QByteArray value = part.mid(equals + 1).trimmed();
        bool ok = true;
        if (key == "FREQ") {
            static const char* const names[]
                = { "SECONDLY", "MINUTELY", "HOURLY", "DAILY", "WEEKLY", "MONTHLY", "YEARLY" };
            const auto* found = std::find(std::begin(names), std::end(names), value.toUpper());
            ok = found != std::end(names);
            if (ok) {
                rule.m_frequency = Frequency(found - std::begin(names));
                frequency = true;
            }
        } else if (key == "INTERVAL") {
            const auto n = number(value);
            ok = n && *n >= 1;
            rule.m_interval = ok ? *n : 1;
        } else if (key == "COUNT") {
            const auto n = number(value);
            ok = n && *n >= 1;
            rule.m_count = ok ? *n : 0;
        } else if (key == "UNTIL") {
            rule.m_until = untilOf(value);
            ok = rule.m_until.has_value();
        } else if (key == "WKST") {
            const auto day = weekday(value);
            ok = day.has_value();
            rule.m_weekStart = day.value_or(1);
        } else if (key == "BYSECOND") {
            // A leap second (60) never falls on a wall clock we walk.
            ok = numbers(value, 0, 60, false, rule.m_bySecond);
            if (!rule.m_bySecond.empty() && rule.m_bySecond.back() == 60)
                rule.m_bySecond.pop_back();
            ok = ok && !rule.m_bySecond.empty();
        } else if (key == "BYMINUTE") {
            ok = numbers(value, 0, 59, false, rule.m_byMinute);
        } else if (key == "BYHOUR") {
            ok = numbers(value, 0, 23, false, rule.m_byHour);
        } else if (key == "BYMONTHDAY") {
            ok = numbers(value, 1, 31, true, rule.m_byMonthDay);
        } else if (key == "BYYEARDAY") {
            ok = numbers(value, 1, 366, true, rule.m_byYearDay);
        } else if (key == "BYWEEKNO") {
            ok = numbers(value, 1, 53, true, rule.m_byWeekNo);
        } else if (key == "BYMONTH") {
            ok = numbers(value, 1, 12, false, rule.m_byMonth);
        } else if (key == "BYSETPOS") {
            ok = numbers(value, 1, 366, true, rule.m_bySetPos);
        } else if (key == "BYDAY") {
            for (const QByteArray& item : value.split(',')) {
                const QByteArray trimmed = item.trimmed();
                const auto day = weekday(trimmed.right(2));
                const QByteArray ordinal = trimmed.chopped(std::min<qsizetype>(2, trimmed.size())).trimmed();
                std::optional<int> nth = ordinal.isEmpty() ? std::optional(0) : number(ordinal);
                if (!day || !nth || *nth > 53 || *nth < -53 || (!ordinal.isEmpty() && *nth == 0)) {
                    ok = false;
                    break;
                }
                rule.m_byDay.push_back({ *nth, *day });
            }
        } else if (key == "RSCALE") {
            // Other calendar scales (Hebrew, Chinese…) are not walked here.
            ok = value.toUpper() == "GREGORIAN";
        }
        if (!ok)
            return std::nullopt;
    }
    if (!frequency)
        return std::nullopt;
    return rule;
}

// One walk: the rule with its defaults filled in from DTSTART, and the counters that bound it.
class RecurrenceRule::Walker {
public:
    Walker(const RecurrenceRule& rule, WallTime start, bool dateOnly, std::optional<WallTime> until, WallTime from,
        WallTime to, qint64& steps, const std::function<bool(WallTime)>& take)
        : m_rule(rule)
        , m_start(start)
        , m_dateOnly(dateOnly)
        , m_until(until)
        , m_from(from)
        , m_to(to)
        , m_steps(steps)
        , m_take(take)
    {
        const QDate day = start.date();
        const QTime time = start.time();
        const Frequency f = rule.m_frequency;
        m_byMonth = rule.m_byMonth;
        m_byMonthDay = rule.m_byMonthDay;
        // Ordinals of BYDAY count within a month or year; finer rules take the weekday alone.
        const bool ordinals = f == Frequency::monthly || f == Frequency::yearly;
        for (const NthWeekday& d : rule.m_byDay) {
            if (d.nth == 0 || !ordinals)
                m_weekdays |= 1 << d.weekday;
            else
                m_nth.push_back(d);
        }
        if (rule.m_byWeekNo.empty() && rule.m_byYearDay.empty() && rule.m_byMonthDay.empty() && rule.m_byDay.empty()) {
            if (f == Frequency::yearly) {
                if (m_byMonth.empty())
                    m_byMonth = { day.month() };
                m_byMonthDay = { day.day() };
            } else if (f == Frequency::monthly) {
                m_byMonthDay = { day.day() };
            } else if (f == Frequency::weekly) {
                m_weekdays = 1 << day.dayOfWeek();
            }
        }
        // Parts finer than the frequency take DTSTART's value unless given.
        const auto part = [&](const std::vector<int>& given, Frequency unit, int fromStart) {
            return !given.empty() || f <= unit ? given : std::vector<int> { fromStart };
        };
        m_hours = part(rule.m_byHour, Frequency::hourly, time.hour());
        m_minutes = part(rule.m_byMinute, Frequency::minutely, time.minute());
        m_seconds = part(rule.m_bySecond, Frequency::secondly, time.second());
    }

    Walk run()
    {
        if (m_from >= m_to || (m_until && *m_until <= m_start))
            return Walk::complete;
        m_lastDay = std::min(m_to.day, kLastDay);
        if (m_until)
            m_lastDay = std::min(m_lastDay, m_until->day);
        return m_rule.m_frequency <= Frequency::hourly ? byDays() : byPeriods();
    }

private:
    enum class Offer { more, done, cut };

    // Each time the rule gives, in order.
    Offer offer(WallTime t)
    {
        if (t <= m_start)
            return Offer::more;
        if (m_until && t > *m_until)
            return Offer::done;
        if (m_rule.m_count > 0 && m_counted >= m_rule.m_count)
            return Offer::done;
        ++m_counted;
        if (t >= m_to)
            return Offer::done;
        if (t < m_from)
            return Offer::more;
        return m_take(t) ? Offer::more : Offer::cut;
    }

    bool spend(qint64 steps = 1)
    {
        if (steps > m_steps) {
            m_steps = 0;
            return false;
        }
        m_steps -= steps;
        return true;
    }

    // Without COUNT nothing before the range matters, so the walk may begin near it.
    bool mayJump() const { return m_rule.m_count == 0 && m_from.day > m_start.day; }

    qint64 weekStartOf(qint64 day) const { return day - floorMod(weekdayOf(day) - m_rule.m_weekStart, 7); }

    qint64 firstWeekOf(int year) const { return weekStartOf(QDate(year, 1, 4).toJulianDay()); }

    // The year whose numbered weeks hold the day: its first days may be in the last week of the
    // year before, its last days in week 1 of the year after.
    int weekYearOf(qint64 day) const
    {
        const int year = QDate::fromJulianDay(day).year();
        if (day < firstWeekOf(year))
            return year - 1;
        return day >= firstWeekOf(year + 1) ? year + 1 : year;
    }

    // A yearly rule walks the weeks of its years, so a week counts in the year it is numbered in;
    // for finer rules, a day's week is that of its own week year.
    bool weekNumberMatches(qint64 day) const
    {
        const int year = byWeekYears() ? m_weekYear : weekYearOf(day);
        const qint64 first = firstWeekOf(year);
        const int week = int((day - first) / 7) + 1;
        const int weeks = int((firstWeekOf(year + 1) - first) / 7);
        return contains(m_rule.m_byWeekNo, week) || contains(m_rule.m_byWeekNo, week - weeks - 1);
    }

    bool byWeekYears() const { return m_rule.m_frequency == Frequency::yearly && !m_rule.m_byWeekNo.empty(); }

    bool dayPasses(qint64 julianDay) const
    {
        const QDate d = QDate::fromJulianDay(julianDay);
        if (!m_byMonth.empty() && !contains(m_byMonth, d.month()))
            return false;
        if (!m_rule.m_byWeekNo.empty() && !weekNumberMatches(julianDay))
            return false;
        if (!m_rule.m_byYearDay.empty() && !contains(m_rule.m_byYearDay, d.dayOfYear())
            && !contains(m_rule.m_byYearDay, d.dayOfYear() - d.daysInYear() - 1))
            return false;
        if (!m_byMonthDay.empty() && !contains(m_byMonthDay, d.day()) && !contains(m_byMonthDay, d.day() - d.daysInMonth() - 1))
            return false;
        if (m_weekdays || !m_nth.empty()) {
            const bool plain = m_weekdays & (1 << d.dayOfWeek());
            if (!plain && std::find(m_nthDays.begin(), m_nthDays.end(), julianDay) == m_nthDays.end())
                return false;
        }
        return true;
    }

    // The days that the ordinal weekdays pick in [first, last].
    void addNthDays(qint64 first, qint64 last)
    {
        for (const NthWeekday& d : m_nth) {
            const qint64 day = d.nth > 0 ? first + floorMod(d.weekday - weekdayOf(first), 7) + qint64(d.nth - 1) * 7
                                         : last - floorMod(weekdayOf(last) - d.weekday, 7) + qint64(d.nth + 1) * 7;
            if (day >= first && day <= last)
                m_nthDays.push_back(day);
        }
    }

    // BYSETPOS picks from the times of one period, in order.
    void pick(std::vector<WallTime>& candidates) const
    {
        std::vector<WallTime> picked;
        const qint64 size = qint64(candidates.size());
        for (const int pos : m_rule.m_bySetPos) {
            const qint64 index = pos > 0 ? pos - 1 : size + pos;
            if (index >= 0 && index < size)
                picked.push_back(candidates[size_t(index)]);
        }
        std::sort(picked.begin(), picked.end());
        picked.erase(std::unique(picked.begin(), picked.end()), picked.end());
        candidates.swap(picked);
    }

    // Offers the period's times, or keeps them for BYSETPOS; false once the walk is over.
    bool put(WallTime t, std::vector<WallTime>& kept, Walk& result)
    {
        if (!m_rule.m_bySetPos.empty()) {
            kept.push_back(t);
            return true;
        }
        return handle(offer(t), result);
    }

    bool flush(std::vector<WallTime>& kept, Walk& result)
    {
        if (m_rule.m_bySetPos.empty())
            return true;
        pick(kept);
        for (const WallTime& t : kept)
            if (!handle(offer(t), result))
                return false;
        kept.clear();
        return true;
    }

    static bool handle(Offer offer, Walk& result)
    {
        if (offer == Offer::more)
            return true;
        result = offer == Offer::cut ? Walk::stopped : Walk::complete;
        return false;
    }

    // Daily and coarser: one period (a day, week, month or year) after the other.
    Walk byPeriods()
    {
        const Frequency f = m_rule.m_frequency;
        const qint64 interval = m_rule.m_interval;
        const QDate startDate = m_start.date();
        const qint64 firstWeek = weekStartOf(m_start.day);
        const qint64 firstMonth = qint64(startDate.year()) * 12 + startDate.month() - 1;
        const auto yearOf = [this](qint64 day) { return byWeekYears() ? weekYearOf(day) : QDate::fromJulianDay(day).year(); };
        const qint64 firstYear = yearOf(m_start.day);
        qint64 k = 0;
        if (mayJump()) {
            const QDate fromDate = m_from.date();
            if (f == Frequency::daily)
                k = (m_from.day - m_start.day) / interval;
            else if (f == Frequency::weekly)
                k = (weekStartOf(m_from.day) - firstWeek) / (7 * interval);
            else if (f == Frequency::monthly)
                k = (qint64(fromDate.year()) * 12 + fromDate.month() - 1 - firstMonth) / interval;
            else
                k = (yearOf(m_from.day) - firstYear) / interval;
        }
        std::vector<int> times;
        if (m_dateOnly) {
            times = { 0 };
        } else {
            for (const int h : m_hours)
                for (const int m : m_minutes)
                    for (const int s : m_seconds)
                        times.push_back(h * 3600 + m * 60 + s);
        }
        std::vector<WallTime> kept;
        for (;; ++k) {
            if (!spend())
                return Walk::outOfSteps;
            qint64 first = 0;
            qint64 last = 0;
            // The days of the period worth a look, in order: a year's named months, else all.
            std::vector<std::pair<qint64, qint64>> spans;
            m_nthDays.clear();
            if (f == Frequency::daily) {
                first = last = m_start.day + k * interval;
            } else if (f == Frequency::weekly) {
                first = firstWeek + 7 * k * interval;
                last = first + 6;
            } else if (f == Frequency::monthly) {
                const qint64 month = firstMonth + k * interval;
                if (month / 12 > 9999)
                    return Walk::complete;
                const QDate d(int(month / 12), int(month % 12) + 1, 1);
                first = d.toJulianDay();
                last = first + d.daysInMonth() - 1;
                addNthDays(first, last);
            } else {
                const qint64 year = firstYear + k * interval;
                if (year > 9999)
                    return Walk::complete;
                if (byWeekYears()) {
                    m_weekYear = int(year);
                    first = firstWeekOf(m_weekYear);
                    last = firstWeekOf(m_weekYear + 1) - 1;
                } else {
                    first = QDate(int(year), 1, 1).toJulianDay();
                    last = QDate(int(year), 12, 31).toJulianDay();
                }
                if (m_byMonth.empty()) {
                    addNthDays(first, last);
                } else {
                    for (const int month : m_byMonth) {
                        const QDate d(int(year), month, 1);
                        addNthDays(d.toJulianDay(), d.toJulianDay() + d.daysInMonth() - 1);
                        if (!byWeekYears())
                            spans.emplace_back(d.toJulianDay(), d.toJulianDay() + d.daysInMonth() - 1);
                    }
                }
            }
            if (first > m_lastDay)
                return Walk::complete;
            if (spans.empty())
                spans.emplace_back(first, last);
            Walk result = Walk::complete;
            for (const auto& [spanFirst, spanLast] : spans) {
                for (qint64 day = spanFirst; day <= spanLast; ++day) {
                    if (!spend())
                        return Walk::outOfSteps;
                    if (!dayPasses(day))
                        continue;
                    if (!spend(qint64(times.size())))
                        return Walk::outOfSteps;
                    for (const int second : times)
                        if (!put({ day, second }, kept, result))
                            return result;
                }
            }
            if (!flush(kept, result))
                return result;
        }
    }

    // Hourly and finer: day by day, each day's periods worked out from the interval's grid.
    Walk byDays()
    {
        const Frequency f = m_rule.m_frequency;
        const qint64 unit = f == Frequency::hourly ? 3600 : f == Frequency::minutely ? 60 : 1;
        const qint64 step = unit * m_rule.m_interval;
        // Periods start on the grid through DTSTART, whole units apart.
        const qint64 origin = m_start.seconds() - (m_start.seconds() % unit);
        std::vector<int> hours = m_rule.m_byHour, minutes = m_rule.m_byMinute, seconds = m_rule.m_bySecond;
        const auto all = [](int n) {
            std::vector<int> v(size_t(n), 0);
            for (int i = 0; i < n; ++i)
                v[size_t(i)] = i;
            return v;
        };
        if (hours.empty())
            hours = all(24);
        if (minutes.empty())
            minutes = f <= Frequency::minutely ? all(60) : m_minutes;
        if (seconds.empty())
            seconds = f == Frequency::secondly ? all(60) : m_seconds;
        // Each period begins at a whole hour, minute or second; its times lie these seconds on.
        const std::vector<int> periodMinutes = f == Frequency::hourly ? std::vector<int> { 0 } : minutes;
        const std::vector<int> periodSeconds = f == Frequency::secondly ? seconds : std::vector<int> { 0 };
        std::vector<int> offsets;
        for (const int m : (f == Frequency::hourly ? minutes : std::vector<int> { 0 }))
            for (const int sec : (f == Frequency::secondly ? std::vector<int> { 0 } : seconds))
                offsets.push_back(m * 60 + sec);
        std::vector<WallTime> kept;
        Walk result = Walk::complete;
        for (qint64 day = mayJump() ? m_from.day : m_start.day; day <= m_lastDay; ++day) {
            if (!spend())
                return Walk::outOfSteps;
            if (!dayPasses(day))
                continue;
            const qint64 dayStart = day * 86400;
            if (m_dateOnly) {
                // Only the day counts: is any period of the grid on it?
                const qint64 offset = dayStart - origin;
                const qint64 next = offset <= 0 ? 0 : (offset + step - 1) / step * step;
                if (next < offset + 86400 && !handle(offer({ day, 0 }), result))
                    return result;
                continue;
            }
            for (const int h : hours) {
                for (const int m : periodMinutes) {
                    for (const int sec : periodSeconds) {
                        // The start of this hour, minute or second, on the grid or not.
                        const qint64 period = dayStart + h * 3600 + m * 60 + sec;
                        if (!spend())
                            return Walk::outOfSteps;
                        if (floorMod(period - origin, step) != 0)
                            continue;
                        if (!spend(qint64(offsets.size())))
                            return Walk::outOfSteps;
                        for (const int within : offsets)
                            if (!put(WallTime::fromSeconds(period + within), kept, result))
                                return result;
                        if (!flush(kept, result))
                            return result;
                    }
                }
            }
        }
        return Walk::complete;
    }

    const RecurrenceRule& m_rule;
    const WallTime m_start;
    const bool m_dateOnly;
    const std::optional<WallTime> m_until;
    const WallTime m_from;
    const WallTime m_to;
    qint64& m_steps;
    const std::function<bool(WallTime)>& m_take;

    std::vector<int> m_byMonth, m_byMonthDay, m_hours, m_minutes, m_seconds;
    // Bit n set: weekday n (1 = Monday) passes.
    int m_weekdays = 0;
    std::vector<NthWeekday> m_nth;
    std::vector<qint64> m_nthDays;
    qint64 m_lastDay = 0;
    // The year whose weeks a yearly rule with week numbers walks now.
    int m_weekYear = 0;
    qint64 m_counted = 1; // DTSTART
};

RecurrenceRule::Walk RecurrenceRule::walk(WallTime start, bool dateOnly, std::optional<WallTime> until, WallTime from,
    WallTime to, qint64& steps, const std::function<bool(WallTime)>& take) const
{
    return Walker(*this, start, dateOnly, until, from, to, steps, take).run();
}

} // namespace platform::Ical

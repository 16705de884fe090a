#pragma once

#include <QByteArrayView>
#include <QDate>
#include <QTime>
#include <QtGlobal>
#include <compare>
#include <functional>
#include <optional>
#include <vector>

namespace platform::Ical {

// A moment on the wall clock of an event's zone: the day (Julian day number) and the seconds
// into it. Rules are walked on the wall clock; the caller maps the times to instants.
struct WallTime {
    qint64 day = 0;
    int second = 0;

    static WallTime of(const QDate& date, const QTime& time = QTime(0, 0));
    QDate date() const { return QDate::fromJulianDay(day); }
    QTime time() const { return QTime::fromMSecsSinceStartOfDay(second * 1000); }
    // Seconds since the start of Julian day 0.
    qint64 seconds() const { return day * 86400 + second; }
    static WallTime fromSeconds(qint64 seconds);

    friend auto operator<=>(const WallTime&, const WallTime&) = default;
};

// One recurrence rule as an RRULE value writes it, and the walk over the times it gives. Our own
// rather than the calendar library's iterator: that one can spend forever inside a single step
// on a rule whose filters never match, where this walk counts every period and candidate it
// looks at and stops at a bound.
class RecurrenceRule {
public:
    enum class Frequency : quint8 { secondly, minutely, hourly, daily, weekly, monthly, yearly };

    // UNTIL as written: a day, or a time of day on it, in UTC or on the event's wall clock.
    struct Until {
        QDate date;
        std::optional<QTime> time;
        bool utc = false;
    };

    // How a walk ended: at the end of the range or of the rule, because take() wanted no more,
    // or with its steps spent.
    enum class Walk { complete, stopped, outOfSteps };

    // None when the text is not a rule we can follow.
    static std::optional<RecurrenceRule> parse(QByteArrayView text);

    const std::optional<Until>& until() const { return m_until; }

    // Hands take() each time of the rule later than start, in order, that lies in [from, to) and
    // not after until (the rule's UNTIL on the same wall clock); take() answers whether it wants
    // more. start is DTSTART, which is always the first time of the set and counts toward COUNT;
    // dateOnly says it is a day, so only days count and times of day are ignored. steps is what
    // the walk may spend, and is left with what it did not: every period, day and candidate time
    // looked at is a step, so a walk costs at most that, however its rule reads.
    Walk walk(WallTime start, bool dateOnly, std::optional<WallTime> until, WallTime from, WallTime to, qint64& steps,
        const std::function<bool(WallTime)>& take) const;

private:
    struct NthWeekday {
        int nth = 0; // 0: every such weekday
        int weekday = 1; // 1 = Monday … 7 = Sunday
    };
    class Walker;

    Frequency m_frequency = Frequency::daily;
    int m_interval = 1;
    qint64 m_count = 0;
    std::optional<Until> m_until;
    int m_weekStart = 1;
    std::vector<int> m_bySecond, m_byMinute, m_byHour, m_byMonthDay, m_byYearDay, m_byWeekNo, m_byMonth, m_bySetPos;
    std::vector<NthWeekday> m_byDay;
};

} // namespace platform::Ical

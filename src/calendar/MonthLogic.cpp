/*
 * Turns dates and events into what a month view shows, keeping nothing between calls. Days are
 * stepped as plain dates and become moments only through calendar.startOfDay, so a grid cell and a
 * busyDays entry for the same day are equal and can be matched directly. An event that runs up to
 * midnight does not count for the day that then begins.
 */
#include "calendar/MonthLogic.h"

#include "calendar/AgendaLogic.h"

#include <memory>
#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>

namespace MonthLogic {

namespace {

constexpr int kMaxBusyDaysPerEvent = 40;

// The first day of the calendar week holding d.
QDate weekStart(const QDate& d, const platform::Calendar& calendar)
{
    // Adding 7 keeps the remainder from going negative: weekday 1 with firstWeekday 2 gives (1 - 2
    // + 7) % 7 = 6 days back.
    const int back = (platform::Calendar::weekday(d) - calendar.firstWeekday + 7) % 7;
    return d.addDays(-back);
}

} // namespace

QList<QList<MonthCell>> grid(const QDateTime& date, const platform::Calendar& calendar)
{
    const QDate day = calendar.dateOf(date);
    if (!day.isValid())
        return {};
    const QDate first(day.year(), day.month(), 1);
    const QDate last = first.addMonths(1).addDays(-1);
    const QDate gridStart = weekStart(first, calendar);
    // Exclusive, and whole weeks after gridStart, so the last row is full. February 2026 with
    // Sunday first runs from 1 February to 1 March: 28 days, 4 rows.
    const QDate gridEnd = weekStart(last, calendar).addDays(7);

    QList<QList<MonthCell>> rows;
    for (QDate d = gridStart; d < gridEnd; d = d.addDays(1)) {
        if (rows.isEmpty() || rows.last().size() == 7)
            rows.append(QList<MonthCell> {});
        rows.last().append({ calendar.startOfDay(d), d.year() == day.year() && d.month() == day.month() });
    }
    return rows;
}

QStringList weekdaySymbols(const platform::Calendar& calendar)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::DateFormatSymbols symbols(icu::Locale(calendar.locale.toUtf8().constData()), status);
    QStringList names;
    if (U_SUCCESS(status)) {
        int32_t count = 0;
        const icu::UnicodeString* list = symbols.getWeekdays(count, icu::DateFormatSymbols::STANDALONE, icu::DateFormatSymbols::NARROW);
        // ICU's list has an empty entry at index 0; Sunday is 1.
        for (int32_t i = 1; i < count && names.size() < 7; ++i)
            names << QString(reinterpret_cast<const QChar*>(list[i].getBuffer()), list[i].length());
    }
    if (names.size() != 7)
        names = { "S", "M", "T", "W", "T", "F", "S" };
    // firstWeekday 2 gives index 1, which moves Sunday to the end. The clamp keeps the index
    // within the seven names.
    const int first = std::clamp(calendar.firstWeekday, 1, 7) - 1;
    return names.mid(first) + names.mid(0, first);
}

QSet<QDateTime> busyDays(const QList<AgendaEvent>& events, const platform::Calendar& calendar)
{
    QSet<QDateTime> out;
    for (const AgendaEvent& e : events) {
        const QDate firstDay = calendar.dateOf(e.start);
        // One second back keeps 22:00 to 00:00 on its own day. For an event without length that
        // would fall before its start, so the next step returns it to the start.
        QDateTime lastMoment = e.end.addSecs(-1);
        if ((e.allDay || !(e.end > e.start)) && lastMoment < e.start)
            lastMoment = e.start;
        const QDate lastDay = calendar.dateOf(lastMoment);
        int count = 0;
        for (QDate d = firstDay; d.isValid() && d <= lastDay && count < kMaxBusyDaysPerEvent; d = d.addDays(1), ++count)
            out.insert(calendar.startOfDay(d));
    }
    return out;
}

QList<AgendaEvent> events(const QDateTime& date, const QList<AgendaEvent>& events, const platform::Calendar& calendar)
{
    const QDate day = calendar.dateOf(date);
    const QDateTime dayStart = calendar.startOfDay(day);
    const QDateTime dayEnd = calendar.startOfDay(day.addDays(1));
    if (!dayStart.isValid() || !dayEnd.isValid())
        return {};
    QList<AgendaEvent> out;
    for (const AgendaEvent& e : events) {
        // Counting at least one second lets an event without length at 00:00 pass the strict test
        // against dayStart.
        const QDateTime effectiveEnd = std::max(e.end, e.start.addSecs(1));
        if (e.start < dayEnd && effectiveEnd > dayStart)
            out.append(e);
    }
    AgendaLogic::sortForDisplay(out);
    return out;
}

} // namespace MonthLogic

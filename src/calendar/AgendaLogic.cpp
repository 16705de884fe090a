#include "calendar/AgendaLogic.h"

#include "platform/DateFormat.h"

#include <QMap>
#include <algorithm>

namespace AgendaLogic {

namespace {

const QString kLocale = QStringLiteral("en_GB");

QString format(const QDateTime& t, const QString& pattern, const platform::Calendar& calendar)
{
    return platform::DateFormat::format(t, pattern, kLocale, calendar.timeZone);
}

QDateTime dayStart(const QDateTime& t, const platform::Calendar& calendar)
{
    return calendar.startOfDay(calendar.dateOf(t));
}

} // namespace

QString dayLabel(const QDateTime& date, const QDateTime& now, const platform::Calendar& calendar)
{
    const QDate day = calendar.dateOf(date);
    const qint64 days = calendar.dateOf(now).daysTo(day);
    if (days == 0)
        return QStringLiteral("Today");
    if (days == 1)
        return QStringLiteral("Tomorrow");
    return format(calendar.startOfDay(day), QStringLiteral("EEE d MMM"), calendar);
}

QList<AgendaDay> group(const QList<AgendaEvent>& events, const QDateTime& now, int days, const platform::Calendar& calendar)
{
    const QDate today = calendar.dateOf(now);
    const QDateTime windowStart = calendar.startOfDay(today);
    const QDateTime windowEnd = calendar.startOfDay(today.addDays(days));
    if (!windowStart.isValid() || !windowEnd.isValid())
        return {};

    QMap<QDateTime, QList<AgendaEvent>> byDay;
    for (const AgendaEvent& e : events) {
        if (!(e.start < windowEnd))
            continue;
        const bool keep = e.allDay ? (dayStart(e.end, calendar) > windowStart || calendar.dateOf(e.start) == today)
                                   : e.end > now;
        if (!keep)
            continue;
        byDay[dayStart(std::max(e.start, windowStart), calendar)].append(e);
    }
    QList<AgendaDay> out;
    for (auto it = byDay.begin(); it != byDay.end(); ++it) {
        QList<AgendaEvent> list = it.value();
        sortForDisplay(list);
        out.append({ it.key(), dayLabel(it.key(), now, calendar), list });
    }
    return out;
}

QString timeText(const AgendaEvent& event, const platform::Calendar& calendar)
{
    if (event.allDay)
        return QStringLiteral("All day");
    QString text = format(event.start, QStringLiteral("HH:mm"), calendar);
    if (event.end > event.start)
        text += QChar(0x2013) + format(event.end, QStringLiteral("HH:mm"), calendar);
    return text;
}

void sortForDisplay(QList<AgendaEvent>& events)
{
    std::stable_sort(events.begin(), events.end(), [](const AgendaEvent& a, const AgendaEvent& b) {
        if (a.allDay != b.allDay)
            return a.allDay;
        return a.start < b.start;
    });
}

} // namespace AgendaLogic

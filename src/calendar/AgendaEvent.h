#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// One calendar event (or one occurrence of a repeating one) as the tabs show it.
struct AgendaEvent {
    QString id;
    QString title;
    QDateTime start;
    // For all-day events whatever the store gives (usually the next midnight).
    QDateTime end;
    bool allDay = false;

    bool operator==(const AgendaEvent&) const = default;
};

// The events listed under one day of the agenda.
struct AgendaDay {
    // Midnight at the start of the day, in the calendar's zone.
    QDateTime day;
    QString label;
    QList<AgendaEvent> events;

    bool operator==(const AgendaDay&) const = default;
};

#pragma once

#include "calendar/AgendaEvent.h"
#include "platform/Calendar.h"
#include "platform/EventStore.h"
#include "platform/RunThenCallback.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>

// Access to the user's calendars: the access state, event reads for the tabs (from any thread),
// the notices about calendar files that could not be read whole, and the demo mode that
// ORVINTA_DEMO_CALENDAR switches on.
class CalendarAccess : public QObject {
    Q_OBJECT
public:
    enum class State { authorized, notDetermined, denied };
    using CalendarSource = std::function<platform::Calendar()>;

    // Refreshes the state at once; calendar gives the calendar date arithmetic runs in.
    explicit CalendarAccess(platform::EventStore& store, CalendarSource calendar = &platform::Calendar::current,
        QObject* parent = nullptr);
    static CalendarAccess& shared();

    static State stateFor(platform::EventStore::AuthorizationStatus status);
    // True while ORVINTA_DEMO_CALENDAR is set, even to nothing; read at each use.
    static bool demo();
    // Seconds since 1970 in the shortest digits that read back the same, always with a fraction.
    static QString startSecondsText(const QDateTime& start);

    State state() const { return m_state.load(); }
    platform::EventStore& store() const { return m_store; }
    platform::Calendar calendar() const { return m_calendar(); }

    void refresh();
    // Asks the user for access once; the state follows their answer.
    void request();
    // Asks again, whatever the user answered before.
    void openPrivacySettings();

    // The events from now to days calendar days ahead, by start. Any thread.
    QList<platform::EventStore::Event> upcomingEvents(int days) const;
    // Upcoming events keyed by their identifier (demo: the demo events). Any thread.
    QList<AgendaEvent> agendaEvents(int days) const;
    // The events of a range, each occurrence with its own id (demo: the demo events). Any thread.
    QList<AgendaEvent> events(const QDateTime& from, const QDateTime& to) const;

    // agendaEvents() and events() as they stand now, to be read on any thread. The read uses the
    // store, which outlives the reads (the program's lives as long as the program), never this
    // access.
    using EventsRead = std::function<QList<AgendaEvent>()>;
    EventsRead agendaEventsRead(int days) const;
    EventsRead eventsRead(const QDateTime& from, const QDateTime& to) const;

    // Runs read in the background and hands its events to shape there (a day's grouping, the busy
    // days of a month: work on every event read); what shape makes of them goes to done on the
    // main thread while context lives. Nothing waits for them.
    template <class Shape, class Done>
    static void later(EventsRead read, Shape shape, QObject* context, Done done)
    {
        platform::runThenCallback([read = std::move(read), shape = std::move(shape)] { return shape(read()); }, context,
            std::move(done));
    }

signals:
    void stateChanged(CalendarAccess::State state);
    // A calendar file was skipped or read in part: what happened, then where (the file and why).
    void fileNotice(const QString& headline, const QString& place);

private:
    void setState(State state);
    void askThen(bool again);

    platform::EventStore& m_store;
    CalendarSource m_calendar;
    std::atomic<State> m_state { State::notDetermined };
};

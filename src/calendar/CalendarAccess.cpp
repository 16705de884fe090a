#include "calendar/CalendarAccess.h"

#include "calendar/DemoCalendar.h"
#include "panel/LiveActivityCenter.h"
#include "panel/PanelHold.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/Platform.h"

#include <QPointer>
#include <algorithm>
#include <charconv>
#include <memory>

using platform::EventStore;

CalendarAccess::CalendarAccess(EventStore& store, CalendarSource calendar, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_calendar(std::move(calendar))
{
    refresh();
}

CalendarAccess& CalendarAccess::shared()
{
    static auto* instance = new CalendarAccess(platform::Platform::get<EventStore>());
    return *instance;
}

CalendarAccess::State CalendarAccess::stateFor(EventStore::AuthorizationStatus status)
{
    switch (status) {
    case EventStore::AuthorizationStatus::fullAccess:
        return State::authorized;
    case EventStore::AuthorizationStatus::notDetermined:
        return State::notDetermined;
    case EventStore::AuthorizationStatus::restricted:
    case EventStore::AuthorizationStatus::denied:
    case EventStore::AuthorizationStatus::writeOnly:
        break;
    }
    return State::denied;
}

bool CalendarAccess::demo()
{
    return qEnvironmentVariableIsSet("ORVINTA_DEMO_CALENDAR");
}

QString CalendarAccess::startSecondsText(const QDateTime& start)
{
    const double seconds = double(start.toMSecsSinceEpoch()) / 1000.0;
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    if (!text.contains('.'))
        text += QStringLiteral(".0");
    return text;
}

void CalendarAccess::setState(State state)
{
    const State old = m_state.exchange(state);
    if (old != state)
        emit stateChanged(state);
}

void CalendarAccess::refresh()
{
    setState(demo() ? State::authorized : stateFor(m_store.authorizationStatus(EventStore::EntityType::event)));
}

void CalendarAccess::askThen(bool again)
{
    QPointer<CalendarAccess> self(this);
    // Our question is a window of its own: the panel stays open while it is up.
    auto hold = std::make_shared<PanelHold>(LiveActivityCenter::shared().holdOpen());
    auto done = [self, hold] {
        platform::MainQueue::async([self, hold] {
            hold->release();
            if (self)
                self->refresh();
        });
    };
    if (again)
        m_store.askAgain(EventStore::EntityType::event, done);
    else
        m_store.requestFullAccess(EventStore::EntityType::event, done);
}

void CalendarAccess::request()
{
    askThen(false);
}

void CalendarAccess::openPrivacySettings()
{
    askThen(true);
}

QList<EventStore::Event> CalendarAccess::upcomingEvents(int days) const
{
    if (state() != State::authorized)
        return {};
    const platform::Calendar calendar = m_calendar();
    const QDateTime now = platform::Clock::currentTime();
    const QDateTime end = now.toTimeZone(calendar.timeZone).addDays(days);
    QList<EventStore::Event> events = m_store.events(now, end);
    std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
    return events;
}

QList<AgendaEvent> CalendarAccess::agendaEvents(int days) const
{
    if (demo())
        return DemoCalendar::events(platform::Clock::currentTime(), m_calendar());
    QList<AgendaEvent> out;
    for (const EventStore::Event& e : upcomingEvents(days)) {
        const QString id = e.identifier ? *e.identifier : e.title.value_or(QString()) + startSecondsText(e.start);
        out.append({ id, e.title.value_or(QStringLiteral("Untitled")), e.start, e.end, e.allDay });
    }
    return out;
}

QList<AgendaEvent> CalendarAccess::events(const QDateTime& from, const QDateTime& to) const
{
    if (demo())
        return DemoCalendar::events(platform::Clock::currentTime(), m_calendar());
    if (state() != State::authorized)
        return {};
    QList<AgendaEvent> out;
    for (const EventStore::Event& e : m_store.events(from, to)) {
        const QString key = e.identifier ? *e.identifier : e.title.value_or(QString());
        out.append({ key + startSecondsText(e.start), e.title.value_or(QStringLiteral("Untitled")), e.start, e.end, e.allDay });
    }
    return out;
}

void CalendarAccess::agendaEventsLater(int days, QObject* context, EventsDone done)
{
    m_reads.run<QList<AgendaEvent>>([this, days] { return agendaEvents(days); }, context, std::move(done));
}

void CalendarAccess::eventsLater(const QDateTime& from, const QDateTime& to, QObject* context, EventsDone done)
{
    m_reads.run<QList<AgendaEvent>>([this, from, to] { return events(from, to); }, context, std::move(done));
}

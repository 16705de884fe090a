#include "calendar/CalendarAccess.h"

#include "calendar/DemoCalendar.h"
#include "panel/LiveActivityCenter.h"
#include "panel/PanelHold.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/Platform.h"
#include "platform/SaveProblems.h"

#include <algorithm>
#include <charconv>
#include <memory>

using platform::EventStore;
using State = CalendarAccess::State;

namespace {

// The reads, on whatever thread, from what the access held when they were asked for.
QList<EventStore::Event> upcomingEventsOf(EventStore& store, State state, const platform::Calendar& calendar, int days)
{
    if (state != State::authorized)
        return {};
    const QDateTime now = platform::Clock::currentTime();
    const QDateTime end = now.toTimeZone(calendar.timeZone).addDays(days);
    QList<EventStore::Event> events = store.events(now, end);
    std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
    return events;
}

QList<AgendaEvent> agendaEventsOf(EventStore& store, State state, const platform::Calendar& calendar, int days)
{
    if (CalendarAccess::demo())
        return DemoCalendar::events(platform::Clock::currentTime(), calendar);
    const QList<EventStore::Event> events = upcomingEventsOf(store, state, calendar, days);
    QList<AgendaEvent> out;
    out.reserve(events.size());
    for (const EventStore::Event& e : events) {
        const QString id = e.identifier ? *e.identifier : e.title.value_or(QString()) + CalendarAccess::startSecondsText(e.start);
        out.append({ id, e.title.value_or(QStringLiteral("Untitled")), e.start, e.end, e.allDay });
    }
    return out;
}

QList<AgendaEvent> eventsOf(EventStore& store, State state, const platform::Calendar& calendar, const QDateTime& from,
    const QDateTime& to)
{
    if (CalendarAccess::demo())
        return DemoCalendar::events(platform::Clock::currentTime(), calendar);
    if (state != State::authorized)
        return {};
    // Read-only: the store may keep the same list for the next read of the range, and a copy of
    // tens of thousands of events is memory the read would leave behind.
    const QList<EventStore::Event> events = store.events(from, to);
    QList<AgendaEvent> out;
    out.reserve(events.size());
    for (const EventStore::Event& e : events) {
        const QString key = e.identifier ? *e.identifier : e.title.value_or(QString());
        out.append({ key + CalendarAccess::startSecondsText(e.start), e.title.value_or(QStringLiteral("Untitled")), e.start,
            e.end, e.allDay });
    }
    return out;
}

} // namespace

CalendarAccess::CalendarAccess(EventStore& store, CalendarSource calendar, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_calendar(std::move(calendar))
{
    // A notice's headline begins with what it is about: "Calendar file skipped".
    const QString calendarFiles = QLatin1String(EventStore::kFileReports) + ' ';
    connect(&platform::SaveProblems::shared(), &platform::SaveProblems::notice, this,
        [this, calendarFiles](const QString& headline, const QString& place) {
            if (headline.startsWith(calendarFiles))
                emit fileNotice(headline, place);
        });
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
    // Our question is a window of its own: the panel stays open while it is up, whether or not
    // this access is still there for the answer.
    auto hold = std::make_shared<PanelHold>(LiveActivityCenter::shared().holdOpen());
    auto released = platform::MainQueue::callbackIn(&LiveActivityCenter::shared(), [hold] { hold->release(); });
    auto answered = platform::MainQueue::callbackIn(this, [this] { refresh(); });
    auto done = [released, answered]() mutable {
        released();
        answered();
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
    return upcomingEventsOf(m_store, state(), m_calendar(), days);
}

QList<AgendaEvent> CalendarAccess::agendaEvents(int days) const
{
    return agendaEventsRead(days)();
}

QList<AgendaEvent> CalendarAccess::events(const QDateTime& from, const QDateTime& to) const
{
    return eventsRead(from, to)();
}

CalendarAccess::EventsRead CalendarAccess::agendaEventsRead(int days) const
{
    return [store = &m_store, state = state(), calendar = m_calendar(), days] { return agendaEventsOf(*store, state, calendar, days); };
}

CalendarAccess::EventsRead CalendarAccess::eventsRead(const QDateTime& from, const QDateTime& to) const
{
    return [store = &m_store, state = state(), calendar = m_calendar(), from, to] { return eventsOf(*store, state, calendar, from, to); };
}

#include "calendar/RemindersAccess.h"

#include "calendar/DemoCalendar.h"
#include "calendar/ReminderLogic.h"
#include "panel/LiveActivityCenter.h"
#include "panel/PanelHold.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/RunThenCallback.h"
#include "platform/WallClockMath.h"

#include <QDateTime>
#include <QTimeZone>
#include <QUuid>
#include <memory>
#include <utility>

using platform::EventStore;

namespace {

std::optional<QDateTime> dueDate(const std::optional<EventStore::DueComponents>& due, const platform::Calendar& calendar)
{
    if (!due || !due->date.isValid())
        return std::nullopt;
    if (!due->time)
        return calendar.startOfDay(due->date);
    if (!due->time->isValid())
        return std::nullopt;
    // A time that a change of clocks skips or repeats is read as calendar files mean it.
    const QTimeZone zone = due->zone.value_or(calendar.timeZone);
    const qint64 wall = QDateTime(due->date, *due->time, Qt::UTC).toSecsSinceEpoch();
    const qint64 instant = platform::WallClockMath::instantOf(
        wall, [&zone](qint64 t) { return zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(t, Qt::UTC)); });
    return QDateTime::fromSecsSinceEpoch(instant, zone);
}

} // namespace

RemindersAccess::RemindersAccess(CalendarAccess& calendar, QObject* parent)
    : QObject(parent)
    , m_calendar(calendar)
    , m_store(calendar.store())
{
    refresh();
}

RemindersAccess& RemindersAccess::shared()
{
    static auto* instance = new RemindersAccess(CalendarAccess::shared());
    return *instance;
}

void RemindersAccess::refresh()
{
    const auto state = CalendarAccess::demo()
        ? CalendarAccess::State::authorized
        : CalendarAccess::stateFor(m_store.authorizationStatus(EventStore::EntityType::reminder));
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged(state);
}

void RemindersAccess::askThen(bool again)
{
    // Our question is a window of its own: the panel stays open while it is up, whether or not
    // this access is still there for the answer.
    auto hold = std::make_shared<PanelHold>(LiveActivityCenter::shared().holdOpen());
    auto released = platform::MainQueue::callbackIn(&LiveActivityCenter::shared(), [hold] { hold->release(); });
    auto answered = platform::MainQueue::callbackIn(this, [this] {
        refresh();
        load();
    });
    auto done = [released, answered]() mutable {
        released();
        answered();
    };
    if (again)
        m_store.askAgain(EventStore::EntityType::reminder, done);
    else
        m_store.requestFullAccess(EventStore::EntityType::reminder, done);
}

void RemindersAccess::request()
{
    askThen(false);
}

void RemindersAccess::openPrivacySettings()
{
    askThen(true);
}

void RemindersAccess::setReminders(QList<ReminderItem> items)
{
    m_reminders = std::move(items);
    emit remindersChanged();
}

void RemindersAccess::load()
{
    ++m_loadGeneration;
    if (CalendarAccess::demo()) {
        setReminders(DemoCalendar::reminders(platform::Clock::currentTime()));
        return;
    }
    if (m_state != CalendarAccess::State::authorized) {
        setReminders({});
        return;
    }
    if (m_writing > 0) {
        m_loadAfterWrites = true;
        return;
    }
    const platform::Calendar calendar = m_calendar.calendar();
    const quint64 generation = m_loadGeneration;
    auto publish = platform::MainQueue::callbackIn(
        this, [this, generation](QHash<QString, EventStore::Reminder> cache, QList<ReminderItem> items) {
            if (generation != m_loadGeneration)
                return;
            m_cache = std::move(cache);
            setReminders(std::move(items));
        });
    m_store.fetchIncompleteReminders([publish, calendar](std::optional<QList<EventStore::Reminder>> fetched) mutable {
        QHash<QString, EventStore::Reminder> cache;
        QList<ReminderItem> items;
        for (const EventStore::Reminder& r : fetched.value_or(QList<EventStore::Reminder> {})) {
            cache.insert(r.identifier, r);
            items.append({ r.identifier, r.title.value_or(QStringLiteral("Untitled")), dueDate(r.due, calendar) });
        }
        // Ordered where they are read: a list may hold tens of thousands of to-dos.
        publish(std::move(cache), ReminderLogic::sorted(std::move(items)));
    });
}

void RemindersAccess::write(const QString& what, std::function<Written(EventStore&)> save)
{
    ++m_writing;
    platform::saveThenCallback(what, [store = &m_store, save = std::move(save)] {
        const Written written = save(*store);
        return std::pair { written.saved, written.reload };
    }, this, [this](bool reload) {
        m_loadAfterWrites = m_loadAfterWrites || reload;
        if (--m_writing == 0 && std::exchange(m_loadAfterWrites, false))
            load();
    });
}

void RemindersAccess::complete(const ReminderItem& item)
{
    // item may be one of the list replaced below.
    const QString id = item.id;
    const QString title = item.title;
    QList<ReminderItem> rest;
    for (const ReminderItem& r : m_reminders)
        if (r.id != id)
            rest.append(r);
    setReminders(std::move(rest));
    if (CalendarAccess::demo())
        return;
    // Reading and saving the reminder's file is work for the background. A failed save is not
    // reported: the reminder comes back with the next load.
    if (const auto it = m_cache.constFind(id); it != m_cache.constEnd())
        write(QStringLiteral("the reminder “%1” marked completed").arg(title), [reminder = *it](EventStore& store) {
            return Written { store.completeReminder(reminder), false };
        });
}

void RemindersAccess::add(const QString& title)
{
    const QString trimmed = title.trimmed();
    if (trimmed.isEmpty())
        return;
    if (CalendarAccess::demo()) {
        QList<ReminderItem> items = m_reminders;
        items.append({ QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), trimmed, std::nullopt });
        setReminders(std::move(items));
        return;
    }
    if (m_state != CalendarAccess::State::authorized)
        return;
    // Choosing the list may mean reading every calendar: not on the main thread. The load comes
    // whether or not the save succeeded, as long as there was a list to save into.
    write(QStringLiteral("the new reminder “%1”").arg(trimmed), [trimmed](EventStore& store) {
        const auto list = store.defaultReminderList();
        return Written { list && store.addReminder(trimmed, *list), list.has_value() };
    });
}

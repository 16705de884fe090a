#pragma once

#include "calendar/CalendarAccess.h"
#include "calendar/ReminderItem.h"
#include "platform/EventStore.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

// The user's open reminders over the calendar's store: the access state, the sorted list of the
// last load, and adding and completing (demo: local changes only).
class RemindersAccess : public QObject {
    Q_OBJECT
public:
    // Refreshes the state at once.
    explicit RemindersAccess(CalendarAccess& calendar, QObject* parent = nullptr);
    static RemindersAccess& shared();

    CalendarAccess::State state() const { return m_state; }
    const QList<ReminderItem>& reminders() const { return m_reminders; }
    platform::Calendar calendar() const { return m_calendar.calendar(); }

    void refresh();
    // Asks the user for access once, then refreshes and loads.
    void request();
    // Asks again, then refreshes and loads.
    void openPrivacySettings();
    // Replaces the list with the open reminders, at once or when the store's fetch returns.
    void load();
    // Takes every entry with the item's id off the list and marks the reminder completed in the
    // background.
    void complete(const ReminderItem& item);
    // Saves a reminder with the trimmed title into the default list in the background, then
    // loads.
    void add(const QString& title);

signals:
    void stateChanged(CalendarAccess::State state);
    void remindersChanged();

private:
    void setReminders(QList<ReminderItem> items);
    void askThen(bool again);
    // What a save did: whether it reached the file, and whether the list is to be loaded again.
    struct Written {
        bool saved = false;
        bool reload = false;
    };
    // Saves in the background, then loads when save says so. Loads asked for meanwhile fetch once
    // every save is done, so a reminder just ticked off never comes back from a fetch that
    // overtook its save. Quitting waits for the save; what names it should it have to go without.
    void write(const QString& what, std::function<Written(platform::EventStore&)> save);

    CalendarAccess& m_calendar;
    platform::EventStore& m_store;
    CalendarAccess::State m_state = CalendarAccess::State::notDetermined;
    QList<ReminderItem> m_reminders;
    QHash<QString, platform::EventStore::Reminder> m_cache;
    // Only the newest fetch may publish, should the store finish them out of order.
    quint64 m_loadGeneration = 0;
    int m_writing = 0;
    bool m_loadAfterWrites = false;
};

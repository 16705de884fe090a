#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>
#include <QTimeZone>
#include <functional>
#include <memory>
#include <optional>

namespace platform {

// The user's calendars and reminders. Event reads may come from any thread; the store guards
// itself. Writes are refused while the user has not allowed access to reminders.
class EventStore {
public:
    enum class EntityType { event, reminder };

    // What the store's reports of files it skips or reads in part (SaveProblems) call them.
    static constexpr const char* kFileReports = "Calendar file";
    // In the order of their raw values 0 to 4.
    enum class AuthorizationStatus { notDetermined, restricted, denied, fullAccess, writeOnly };

    // One event, or one occurrence of a repeating event (occurrences share the identifier). Start
    // and end are instants, in whatever zone; callers show them in the user's.
    struct Event {
        std::optional<QString> identifier;
        std::optional<QString> title;
        QDateTime start;
        QDateTime end;
        bool allDay = false;
    };

    // A due date as the item states it: a day, optionally a time of day, and the zone of that
    // time (none for a floating time).
    struct DueComponents {
        QDate date;
        std::optional<QTime> time;
        std::optional<QTimeZone> zone;
    };

    struct Reminder {
        QString identifier;
        std::optional<QString> title;
        std::optional<DueComponents> due;
        // Where the store keeps the item; only the store reads it.
        QString location;
    };

    virtual ~EventStore() = default;

    virtual AuthorizationStatus authorizationStatus(EntityType type) = 0;
    // Asks the user for access unless they already answered; done runs once, on any thread,
    // after the answer is stored. Called on the main thread, as is askAgain.
    virtual void requestFullAccess(EntityType type, std::function<void()> done) = 0;
    // Asks the user again, whatever they answered before (the stand-in for a privacy page).
    virtual void askAgain(EntityType type, std::function<void()> done) = 0;

    // The events of every calendar overlapping [start, end), repeating ones expanded.
    virtual QList<Event> events(const QDateTime& start, const QDateTime& end) = 0;
    // Every open reminder of every list; done runs once on a thread of the store, with no list
    // when none could be read.
    virtual void fetchIncompleteReminders(std::function<void(std::optional<QList<Reminder>>)> done) = 0;
    // Marks the reminder completed and saves it; false when it could not be saved.
    virtual bool completeReminder(const Reminder& reminder) = 0;
    // The list new reminders go to, if there is one.
    virtual std::optional<QString> defaultReminderList() = 0;
    // Saves a new reminder with only this title into the list; false when it could not be saved.
    virtual bool addReminder(const QString& title, const QString& list) = 0;

    static std::shared_ptr<EventStore> createDefault();
};

} // namespace platform

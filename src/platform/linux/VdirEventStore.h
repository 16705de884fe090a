#pragma once

#include "platform/EventStore.h"
#include "platform/linux/VdirCalendar.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace platform {

class Defaults;

// Calendars and reminders in the folder layout that calendar sync tools share: a root folder
// (setting "calendar_root") with one folder per calendar, each holding one .ics file per event
// or to-do (and optional "displayname" and "color" files), read through a VdirCalendar. Access
// is the user's answer to our own question, kept in "calendar_events_access" and
// "calendar_reminders_access". A new item is the user's alone (0600); a completed one keeps its
// file's permissions and is written where a symbolic link to it leads. The first read or write of
// a run removes what writes an earlier run left cut short in the calendar folders.
class VdirEventStore : public EventStore {
public:
    // Asks the user; answer runs once with their choice.
    using Ask = std::function<void(EntityType, std::function<void(bool)> answer)>;
    using ChangeDetection = VdirCalendar::ChangeDetection;

    // Where new reminders go when no calendar holds to-dos yet.
    static constexpr const char* kReminderList = "reminders";
    // The setting naming the calendar folder that new reminders go to.
    static constexpr const char* kReminderListKey = "reminders_list";

    explicit VdirEventStore(Defaults& defaults, Ask ask = {}, ChangeDetection detection = ChangeDetection::inotify);
    ~VdirEventStore() override;

    AuthorizationStatus authorizationStatus(EntityType type) override;
    void requestFullAccess(EntityType type, std::function<void()> done) override;
    void askAgain(EntityType type, std::function<void()> done) override;
    QList<Event> events(const QDateTime& start, const QDateTime& end) override;
    // Runs on a background thread that quitting does not wait for.
    void fetchIncompleteReminders(std::function<void(std::optional<QList<Reminder>>)> done) override;
    bool completeReminder(const Reminder& reminder) override;
    // The list "reminders_list" names; else the calendar holding the most to-dos; else
    // "reminders".
    std::optional<QString> defaultReminderList() override;
    bool addReminder(const QString& title, const QString& list) override;

    // The folder that holds the calendars now.
    QString root() const;
    // The reminders of the last scan, read on the calling thread (fetchIncompleteReminders
    // runs this on a worker).
    std::optional<QList<Reminder>> incompleteReminders();

private:
    void ask(EntityType type, std::function<void()> done);
    bool allowed(EntityType type);
    // Our own calendar folder, made by an earlier version with the usual 0755, becomes 0700.
    void keepPrivate(const QString& folder) const;

    Defaults& m_defaults;
    // What answers to questions come back to on the main thread: they go with the store.
    QObject m_context;
    Ask m_ask;
    std::mutex m_askMutex;
    QHash<int, QList<std::function<void()>>> m_waiting;
    // Shared with the fetches still running, which may outlive the store at quit.
    std::shared_ptr<VdirCalendar> m_calendar;
};

} // namespace platform

#pragma once

#include "platform/EventStore.h"

#include <QDateTime>
#include <QHash>
#include <QThreadPool>
#include <QTimeZone>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace platform {

class Defaults;
namespace Ical {
class ParsedFile;
}

// Calendars and reminders in the folder layout that calendar sync tools share: a root folder
// (setting "calendar_root") with one folder per calendar, each holding one .ics file per event
// or to-do (and optional "displayname" and "color" files). Files are parsed once and read again
// only when their size or modification time changes. Access is the user's answer to our own
// question, kept in "calendar_events_access" and "calendar_reminders_access".
class VdirEventStore : public EventStore {
public:
    // Asks the user; answer runs once with their choice.
    using Ask = std::function<void(EntityType, std::function<void(bool)> answer)>;

    static constexpr int kMaxOccurrencesPerRead = 20000;
    static constexpr const char* kReminderList = "reminders";

    explicit VdirEventStore(Defaults& defaults, Ask ask = {});
    ~VdirEventStore() override;

    AuthorizationStatus authorizationStatus(EntityType type) override;
    void requestFullAccess(EntityType type, std::function<void()> done) override;
    void askAgain(EntityType type, std::function<void()> done) override;
    QList<Event> events(const QDateTime& start, const QDateTime& end) override;
    void fetchIncompleteReminders(std::function<void(std::optional<QList<Reminder>>)> done) override;
    bool completeReminder(const Reminder& reminder) override;
    std::optional<QString> defaultReminderList() override;
    bool addReminder(const QString& title, const QString& list) override;

    // The folder that holds the calendars now.
    QString root() const;
    // The reminders of the last scan, read on the calling thread (fetchIncompleteReminders
    // runs this on a worker).
    std::optional<QList<Reminder>> incompleteReminders();
    // How many files were parsed since the store was made (re-reads included).
    int parseCount() const;

private:
    struct CachedFile {
        qint64 size = -1;
        QDateTime modified;
        std::unique_ptr<Ical::ParsedFile> parsed;
    };

    void ask(EntityType type, std::function<void()> done);
    // Brings the cache in line with the folder; call with m_mutex held.
    void scan();
    bool allowed(EntityType type);

    Defaults& m_defaults;
    Ask m_ask;
    std::mutex m_askMutex;
    QHash<int, QList<std::function<void()>>> m_waiting;

    mutable std::mutex m_mutex;
    QString m_scannedRoot;
    std::map<QString, CachedFile> m_files;
    QTimeZone m_scannedZone;
    int m_parses = 0;
    // Declared last: waiting for a running fetch comes before the rest goes.
    QThreadPool m_worker;
};

} // namespace platform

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
#include <sys/stat.h>
#include <set>
#include <vector>

namespace platform {

class Defaults;
class VdirChangeWatch;
namespace Ical {
class ParsedFile;
}

// Calendars and reminders in the folder layout that calendar sync tools share: a root folder
// (setting "calendar_root") with one folder per calendar, each holding one .ics file per event
// or to-do (and optional "displayname" and "color" files). Files are parsed once and read again
// only when inotify reports them changed (or, in folders that cannot be watched, when their
// size, times or inode change); the events of the last few ranges asked are kept until a file
// changes. Access is the user's answer to our own question, kept in "calendar_events_access" and
// "calendar_reminders_access".
class VdirEventStore : public EventStore {
public:
    // Asks the user; answer runs once with their choice.
    using Ask = std::function<void(EntityType, std::function<void(bool)> answer)>;

    // How the store learns of changed files: from inotify where it can (stat'ing the files of
    // folders it cannot watch), or by stat'ing every file on each read.
    enum class ChangeDetection { inotify, statEveryRead };

    static constexpr int kMaxOccurrencesPerRead = 20000;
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
    // How many files were parsed since the store was made (re-reads included).
    int parseCount() const;

private:
    struct CachedFile {
        qint64 size = -1;
        // Nanoseconds since 1970.
        qint64 modified = -1;
        qint64 changed = -1;
        quint64 inode = 0;
        // Written so shortly before it was read that a later write could leave the same time.
        bool racy = false;
        std::unique_ptr<Ical::ParsedFile> parsed;
    };

    // The events of one asked range.
    struct CachedRange {
        qint64 start = 0;
        qint64 end = 0;
        QList<Event> events;
    };

    static constexpr std::size_t kCachedRanges = 4;
    static constexpr int kTrimAfterParses = 256;

    void ask(EntityType type, std::function<void()> done);
    // Brings the cache in line with the folder; call with m_mutex held.
    void scan();
    // Reads the root, every calendar folder and every file whose stat changed (or that is in
    // forced) again.
    void scanEverything(const std::set<QByteArray>& forced);
    // Reads one calendar folder, forgetting its files that are gone.
    void scanFolder(const QByteArray& folder, const std::set<QByteArray>& forced);
    // Parses the file again if forced or its stat changed; forgets it when it is gone.
    void refresh(const QByteArray& path, bool forced, qint64 now);
    // The same for a file already stat'ed, opened as name relative to dirFd.
    void update(const QByteArray& path, const struct stat& st, bool forced, qint64 now, int dirFd, const char* name);
    void forget(const QByteArray& path);
    // The file's name without ".ics", standing in for a missing UID.
    static QString fileStem(const QByteArray& path);
    bool allowed(EntityType type);

    Defaults& m_defaults;
    Ask m_ask;
    std::mutex m_askMutex;
    QHash<int, QList<std::function<void()>>> m_waiting;

    mutable std::mutex m_mutex;
    QString m_scannedRoot;
    std::map<QByteArray, CachedFile> m_files;
    QTimeZone m_scannedZone;
    std::unique_ptr<VdirChangeWatch> m_watch;
    // Calendar folders whose files are stat'ed on every read.
    std::set<QByteArray> m_unwatched;
    // Most recently asked first.
    std::vector<CachedRange> m_ranges;
    int m_parses = 0;
    // Declared last: waiting for a running fetch comes before the rest goes.
    QThreadPool m_worker;
};

} // namespace platform

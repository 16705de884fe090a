#pragma once

#include "platform/EventStore.h"
#include "platform/RegularFile.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <vector>

namespace platform {

class VdirChangeWatch;
namespace Ical {
class ParsedFile;
}

// The calendar folders under a root as last read: one folder per calendar, each holding .ics
// files. A file is parsed once and read again only when inotify reports it changed (or, in
// folders that cannot be watched, when its size, times or inode change); the events of the last
// few ranges asked are kept until a file changes. Safe from any thread: the lock guards the
// bookkeeping only, never a parse or an expansion. One read at a time brings the files up to
// date; reads that come meanwhile wait for it, then expand in parallel.
// A file over kMaxFileBytes, or whose components nest deeper than the calendar library can be
// trusted with, is skipped, and said once.
class VdirCalendar {
public:
    enum class ChangeDetection { inotify, statEveryRead };

    static constexpr qint64 kMaxFileBytes = 10 * 1024 * 1024;

    explicit VdirCalendar(ChangeDetection detection);
    ~VdirCalendar();
    VdirCalendar(const VdirCalendar&) = delete;
    VdirCalendar& operator=(const VdirCalendar&) = delete;

    // The events of every calendar under root overlapping [start, end), repeating ones expanded.
    QList<EventStore::Event> events(const QString& root, const QDateTime& start, const QDateTime& end);
    // Every open to-do under root.
    QList<EventStore::Reminder> incompleteReminders(const QString& root);
    // How many to-dos each calendar folder under root holds, by folder name; none: left out.
    std::map<QString, qsizetype> todoCounts(const QString& root);

private:
    using Identity = RegularFile::Identity;

    struct File {
        Identity identity;
        // Written so shortly before it was read that a later write could leave the same times.
        bool racy = false;
        // None when the file was skipped.
        std::shared_ptr<const Ical::ParsedFile> parsed;
    };

    // One file read outside the lock.
    struct Read {
        QByteArray path;
        Identity identity;
        bool racy = false;
        bool gone = false;
        // Why the file was skipped, if it was.
        QString skipped;
        std::shared_ptr<const Ical::ParsedFile> parsed;
    };
    // A file skipped, and why.
    using Skipped = std::pair<QByteArray, QString>;

    struct Range {
        qint64 start = 0;
        qint64 end = 0;
        quint64 generation = 0;
        QList<EventStore::Event> events;
    };

    static constexpr std::size_t kCachedRanges = 4;
    static constexpr int kTrimAfterParses = 256;

    // Brings the files in line with the folders under root; returns the generation read.
    quint64 bringUpToDate(const QString& root);
    // Under m_mutex: notes what changed and which files to read again.
    void plan(const QString& root, std::vector<QByteArray>& toRead, std::vector<Skipped>& skipped);
    void scanEverything(std::vector<QByteArray>& toRead, std::vector<Skipped>& skipped);
    void scanFolder(const QByteArray& folder, std::vector<QByteArray>& toRead, std::vector<Skipped>& skipped);
    void consider(const QByteArray& path, const struct stat& st, std::vector<QByteArray>& toRead,
        std::vector<Skipped>& skipped);
    void forget(const QByteArray& path);
    // Something the reads see changed.
    void changed();
    static Read read(const QByteArray& path, const QTimeZone& zone);
    // Calls fn for each file read, a batch at a time outside the lock; true when no file changed
    // meanwhile and nothing stopped the walk.
    bool forEachFile(const std::function<void(const QByteArray& path, const Ical::ParsedFile& file)>& fn);
    // The file's name without ".ics", standing in for a missing UID.
    static QString fileStem(const QByteArray& path);

    mutable std::mutex m_mutex;
    // Set while a read brings the files up to date, outside the lock.
    bool m_scanning = false;
    std::condition_variable m_scanDone;
    QString m_root;
    QTimeZone m_zone;
    // Bumped whenever a file the reads see changes.
    quint64 m_generation = 0;
    std::map<QByteArray, File> m_files;
    std::unique_ptr<VdirChangeWatch> m_watch;
    bool m_everything = true;
    // Calendar folders whose files are stat'ed on every read.
    std::set<QByteArray> m_unwatched;
    // Files inotify reported changed that no read has caught up with, by report number.
    std::map<QByteArray, quint64> m_dirty;
    quint64 m_reports = 0;
    // Most recently asked first.
    std::vector<Range> m_ranges;
};

} // namespace platform

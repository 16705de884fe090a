#pragma once

#include <QJsonDocument>
#include <QString>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace platform {

// One JSON file owned by one store (notes, to-dos, clipboard history). Saves are serialised and
// written on one shared writer thread in the order they were asked for, so an older snapshot never
// lands after a newer one; queued snapshots of the same file collapse into the latest. A snapshot
// whose write failed is kept and tried again until it is written or replaced by a newer one, and
// the failure is reported through SaveProblems. A file that exists but cannot be read is moved
// aside before anything is written over it, and the user is told where it was kept.
class JsonFileStore {
public:
    enum class LoadStatus { Missing, Loaded, Unreadable };
    struct LoadResult {
        LoadStatus status = LoadStatus::Missing;
        QJsonDocument document;
    };

    // name says what the file holds when the user is told it cannot be saved ("Notes"); the
    // file's name when empty.
    explicit JsonFileStore(QString path, QString name = {});
    ~JsonFileStore(); // writes what is pending

    LoadResult load();
    // The loaded file parsed but its content is not what the owner expects: it is moved aside
    // before the first write, like a file that does not parse.
    void markUnreadable();
    // Queues doc for writing; returns at once.
    void save(const QJsonDocument& doc);
    // Waits until this store's queued saves are on disk, trying a failed one once more; false
    // when a snapshot is still not written.
    bool flush();
    // Does that for every store (at quit), and reports the ones that could not be saved.
    static void flushAll();
    // Whether a snapshot has not reached the disk yet.
    bool hasUnsavedChanges() const;

    const QString& path() const { return m_state->path; }

private:
    struct State {
        QString path;
        QString name;
        mutable std::mutex mutex;
        // The latest snapshot not on disk yet, including one whose write failed.
        std::optional<QJsonDocument> pending;
        bool queued = false;
        // A snapshot taken from pending is being written: not on disk yet either.
        bool writing = false;
        bool retryScheduled = false;
        bool unreadable = false;
    };
    static void queueWrite(const std::shared_ptr<State>& state);
    static void writePending(const std::shared_ptr<State>& state);
    static void scheduleRetry(const std::shared_ptr<State>& state);
    // Every store's state, for flushAll.
    static std::vector<std::weak_ptr<State>>& registry();
    static std::mutex registryMutex;

    std::shared_ptr<State> m_state;
};

} // namespace platform

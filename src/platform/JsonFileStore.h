#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

// One JSON file owned by one store (notes, to-dos, clipboard history). Saves are serialised and
// written on one shared writer thread in the order they were asked for, so an older snapshot never
// lands after a newer one; queued snapshots of the same file collapse into the latest. A store
// that waits before saving stages each change's snapshot here at once and commits it when its
// delay runs out, so that its latest content can reach the disk without the main thread when
// the program ends (QuitSaves). A snapshot
// whose write failed is kept and tried again until it is written or replaced by a newer one, and
// the failure is reported through SaveProblems. A file that exists but cannot be read is moved
// aside before anything is written over it, and the user is told where it was kept; so is one
// that is not a regular file or larger than maxBytes. Reading, encoding and writing all happen on
// the writer thread, so a large file never holds up the main thread. Loading first removes the
// temporary files that saves cut short in an earlier run left beside the file.
class JsonFileStore {
public:
    static constexpr qint64 maxBytes = 256 * 1024 * 1024;

    enum class LoadStatus { Missing, Loaded, Unreadable };
    struct LoadResult {
        LoadStatus status = LoadStatus::Missing;
        QJsonDocument document;
    };

    // name says what the file holds when the user is told it cannot be saved ("Notes"); the
    // file's name when empty.
    explicit JsonFileStore(QString path, QString name = {});
    ~JsonFileStore(); // writes what is pending

    // Loads on the writer thread, after the saves asked for before, and waits for it.
    LoadResult load();
    // Loads on the writer thread, ahead of any save asked for later, and hands the result to
    // decode there, which takes what it needs and returns false when a loaded file's content is
    // not what the owner expects (it is then moved aside like a file that does not parse).
    void loadInBackground(std::function<bool(const LoadResult&)> decode);
    // Queues doc for writing; returns at once.
    void save(const QJsonDocument& doc);
    // Queues a snapshot that is turned into its document on the writer thread; it must hold
    // its own copy of what it encodes. A newer save replaces it unencoded.
    void save(std::function<QJsonDocument()> snapshot);
    // Keeps snapshot as the latest content without asking for a write: commit asks, and so does
    // quitting. A write already asked for and not done yet takes it.
    void stage(std::function<QJsonDocument()> snapshot);
    void commit();
    // Takes back the latest snapshot unless its write has begun, so that what it shares with its
    // owner's data can be changed in place. The owner stages a new one right after.
    void withdraw();
    // Waits, at most for within, until this store's content is on disk, trying a failed one once
    // more; false when a snapshot is still not written.
    bool flush(std::chrono::milliseconds within = kFlushWait);
    // Does that for every store at once.
    static bool flushAll(std::chrono::milliseconds within = kFlushWait);
    // Whether a snapshot has not reached the disk yet.
    bool hasUnsavedChanges() const;

    // For quitting: asks every store's write; whether each has been written or has failed since;
    // and tells of those not written (true when there are none).
    static void commitAll();
    static bool allSettled();
    static bool reportUnsaved();

    // How long a flush waits for a writer (one stalled on a disk, one behind another).
    static constexpr std::chrono::milliseconds kFlushWait { 4000 };

    const QString& path() const { return m_state->path; }

private:
    struct State {
        QString path;
        QString name;
        mutable std::mutex mutex;
        // The latest snapshot not on disk yet, including one whose write failed.
        std::function<QByteArray()> pending;
        // A write was asked for (save, commit) and has not happened yet.
        bool asked = false;
        bool queued = false;
        // A snapshot taken from pending is being written: not on disk yet either.
        bool writing = false;
        // The last write failed, and nothing newer has been tried since.
        bool failed = false;
        bool retryScheduled = false;
        bool unreadable = false;
    };
    static LoadResult load(const std::shared_ptr<State>& state);
    static void queueWrite(const std::shared_ptr<State>& state);
    // Puts a write of pending on the writer unless one is there; state's lock held.
    static void queueLocked(const std::shared_ptr<State>& state);
    static void commit(const std::shared_ptr<State>& state);
    // Written, or failed since the write was asked for: nothing left to wait for.
    static bool settled(const State& state);
    static std::vector<std::shared_ptr<State>> liveStates();
    static bool flush(const std::vector<std::shared_ptr<State>>& states, std::chrono::milliseconds within);
    static void writePending(const std::shared_ptr<State>& state);
    static void scheduleRetry(const std::shared_ptr<State>& state);
    // Every store's state, for flushAll.
    static std::vector<std::weak_ptr<State>>& registry();
    static std::mutex registryMutex;

    std::shared_ptr<State> m_state;
};

} // namespace platform

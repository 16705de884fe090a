#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

// One JSON file owned by one store (notes, to-dos, clipboard history). Saves are serialised and
// written on one shared writer thread in the order they were asked for, so an older snapshot never
// lands after a newer one; queued snapshots of the same file collapse into the latest. A snapshot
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
        std::function<QByteArray()> pending;
        bool queued = false;
        // A snapshot taken from pending is being written: not on disk yet either.
        bool writing = false;
        bool retryScheduled = false;
        bool unreadable = false;
    };
    static LoadResult load(const std::shared_ptr<State>& state);
    static void queueWrite(const std::shared_ptr<State>& state);
    static void writePending(const std::shared_ptr<State>& state);
    static void scheduleRetry(const std::shared_ptr<State>& state);
    // Every store's state, for flushAll.
    static std::vector<std::weak_ptr<State>>& registry();
    static std::mutex registryMutex;

    std::shared_ptr<State> m_state;
};

} // namespace platform

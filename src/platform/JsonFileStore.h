#pragma once

#include <QJsonDocument>
#include <QString>
#include <memory>
#include <mutex>
#include <optional>

namespace platform {

// One JSON file owned by one store (notes, to-dos, clipboard history). Saves are written on one
// shared writer thread in the order they were asked for, so an older snapshot never lands after
// a newer one; queued snapshots of the same file collapse into the latest. A file that exists but
// cannot be read is moved aside before anything is written over it.
class JsonFileStore {
public:
    enum class LoadStatus { Missing, Loaded, Unreadable };
    struct LoadResult {
        LoadStatus status = LoadStatus::Missing;
        QJsonDocument document;
    };

    explicit JsonFileStore(QString path);
    ~JsonFileStore(); // writes what is pending

    LoadResult load();
    // The loaded file parsed but its content is not what the owner expects: it is moved aside
    // before the first write, like a file that does not parse.
    void markUnreadable();
    // Queues doc for writing; returns at once.
    void save(const QJsonDocument& doc);
    // Waits until this store's queued saves are on disk.
    void flush();
    // Waits until every store's queued saves are on disk (at quit).
    static void flushAll();

    const QString& path() const { return m_state->path; }

private:
    struct State {
        QString path;
        std::mutex mutex;
        std::optional<QByteArray> pending;
        bool unreadable = false;
        bool blocked = false; // an unreadable file could not be moved aside: never write
    };
    static void writePending(const std::shared_ptr<State>& state);

    std::shared_ptr<State> m_state;
};

} // namespace platform

/*
 * Stands in for a system keyring, so tests can choose when calls answer and whether they fail. The
 * blocking calls work on one in-memory map under a mutex. The later forms hand those same calls to
 * one helper, which runs them on the spot or queues them. A test sets the status and the deferred
 * flag first, then releases queued work itself.
 */
#pragma once

#include "platform/SecretStore.h"

#include <QHash>
#include <QPointer>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace testing::orvinta {

// An in-memory keyring that counts its calls. `status` makes every call fail that way (Ok means
// work normally); `duringFind` runs inside find, after the item was read, to model a call
// that overlaps the lookup. With `deferred`, the …Later calls keep their work and answers until
// answerAll(), like a keyring that takes its time; they run in the order asked.
class FakeSecretStore : public platform::SecretStore {
public:
    using Key = std::pair<QString, QString>;

    Lookup find(const QString& service, const QString& account) override
    {
        Lookup out;
        {
            // The lock ends with this block, before duringFind runs, so that the hook may call
            // store or remove without deadlocking on the non-recursive mutex.
            std::lock_guard lock(mutex);
            ++finds;
            if (status != Status::Ok)
                return { status, {} };
            auto it = items.constFind({ service, account });
            out = it == items.constEnd() ? Lookup { Status::NotFound, {} } : Lookup { Status::Ok, *it };
        }
        // The hook is cleared before it runs, so it fires once and a find made inside it does not
        // recurse. A failing status returns earlier and leaves it armed.
        if (duringFind)
            std::exchange(duringFind, nullptr)();
        return out;
    }

    void findLater(const QString& service, const QString& account, QObject* context,
        std::function<void(const Lookup&)> done) override
    {
        later([this, service, account] { return find(service, account); }, context, std::move(done));
    }

    void storeLater(const QString& service, const QString& account, const QByteArray& data, QObject* context,
        std::function<void(Status)> done) override
    {
        later([this, service, account, data] { return store(service, account, data); }, context, std::move(done));
    }

    void removeLater(const QString& service, const QString& account, QObject* context,
        std::function<void(Status)> done) override
    {
        later([this, service, account] { return remove(service, account); }, context, std::move(done));
    }

    void availableLater(QObject* context, std::function<void(bool)> done) override
    {
        later([this] { return available(); }, context, std::move(done));
    }

    void answerAll()
    {
        // The queue is emptied first, so an answer that queues another call does not disturb this
        // loop; the new call waits for the next release.
        for (const auto& answer : std::exchange(waiting, {}))
            answer();
    }

    // At least one call must be waiting. The entry is taken out before it runs, so its answer may
    // queue more.
    void answerNext()
    {
        const auto answer = waiting.front();
        waiting.erase(waiting.begin());
        answer();
    }

    Status store(const QString& service, const QString& account, const QByteArray& data) override
    {
        std::lock_guard lock(mutex);
        ++stores;
        if (status != Status::Ok)
            return status;
        items.insert({ service, account }, data);
        return Status::Ok;
    }

    Status remove(const QString& service, const QString& account) override
    {
        std::lock_guard lock(mutex);
        ++removes;
        if (status != Status::Ok)
            return status;
        items.remove({ service, account });
        return Status::Ok;
    }

    bool available() override
    {
        std::lock_guard lock(mutex);
        return status != Status::Unavailable;
    }

    template <typename Work, typename Done>
    void later(Work work, QObject* context, Done done)
    {
        if (!deferred) {
            done(work());
            return;
        }
        // The work runs at release, under the status set by then, even if the context is gone.
        // Only the answer is dropped, and a null context drops it too.
        waiting.push_back([work = std::move(work), guard = QPointer(context), done = std::move(done)] {
            const auto result = work();
            if (guard)
                done(result);
        });
    }

    std::mutex mutex;
    QHash<Key, QByteArray> items;
    Status status = Status::Ok;
    std::function<void()> duringFind;
    bool deferred = false;
    std::vector<std::function<void()>> waiting;
    int finds = 0;
    int stores = 0;
    int removes = 0;
};

} // namespace testing::orvinta

#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace platform {

// The user's secret store (the login keyring): one item per (service, account) holding bytes.
// Calls block and may be made from any thread; findLater never blocks.
class SecretStore {
public:
    enum class Status {
        Ok,
        NotFound,
        // There is no secret store on this session at all.
        Unavailable,
        // The store is there but the call failed (locked, refused, timed out, …).
        Failed,
    };

    struct Lookup {
        Status status = Status::NotFound;
        QByteArray data;
    };

    virtual ~SecretStore() = default;

    virtual Lookup find(const QString& service, const QString& account) = 0;
    // Calls done with what find answers, on the main thread, unless context is gone by then.
    // Called on the main thread. A store that never waits may answer before it returns.
    virtual void findLater(const QString& service, const QString& account, QObject* context,
        std::function<void(const Lookup&)> done)
    {
        Q_UNUSED(context);
        done(find(service, account));
    }
    // Creates the item or replaces the value of the existing one in a single step.
    virtual Status store(const QString& service, const QString& account, const QByteArray& data) = 0;
    // Ok also when there was no item.
    virtual Status remove(const QString& service, const QString& account) = 0;
    // Whether a secret store can be reached on this session.
    virtual bool available() = 0;

    static std::shared_ptr<SecretStore> createDefault();
};

} // namespace platform

#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace platform {

// The user's secret store (the login keyring): one item per (service, account) holding bytes.
// Calls block and may be made from any thread; the …Later ones never block.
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

    // As store, remove and available, answered like findLater. Calls made later run after these,
    // so a read asked for after a write reads what it wrote.
    virtual void storeLater(const QString& service, const QString& account, const QByteArray& data,
        QObject* context, std::function<void(Status)> done)
    {
        Q_UNUSED(context);
        done(store(service, account, data));
    }
    virtual void removeLater(const QString& service, const QString& account, QObject* context,
        std::function<void(Status)> done)
    {
        Q_UNUSED(context);
        done(remove(service, account));
    }
    virtual void availableLater(QObject* context, std::function<void(bool)> done)
    {
        Q_UNUSED(context);
        done(available());
    }

    static std::shared_ptr<SecretStore> createDefault();
};

} // namespace platform

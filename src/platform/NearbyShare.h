#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

namespace platform {

// A paired device that can receive files now.
struct NearbyDevice {
    QString id;
    QString name;

    bool operator==(const NearbyDevice&) const = default;
};

// Sending files to the user's own nearby devices: phones paired with KDE Connect. Nothing waits
// for the service: each answer comes later on the main thread, unless context is gone by then,
// and a service that does not answer in time counts as one that is not running.
class NearbyShare {
public:
    virtual ~NearbyShare() = default;
    // Paired devices that are reachable; empty when the service is not running.
    virtual void reachableDevices(QObject* context, std::function<void(QList<NearbyDevice>)> answer) = 0;
    // Hands one file to the device; false when the service refused it.
    virtual void send(const QString& deviceId, const QUrl& file, QObject* context, std::function<void(bool)> answer) = 0;

    static std::shared_ptr<NearbyShare> createDefault();
};

} // namespace platform

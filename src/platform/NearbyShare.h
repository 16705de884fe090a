#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <memory>

namespace platform {

// A paired device that can receive files now.
struct NearbyDevice {
    QString id;
    QString name;

    bool operator==(const NearbyDevice&) const = default;
};

// Sending files to the user's own nearby devices: phones paired with KDE Connect.
class NearbyShare {
public:
    virtual ~NearbyShare() = default;
    // Paired devices that are reachable; empty when the service is not running.
    virtual QList<NearbyDevice> reachableDevices() = 0;
    // Hands one file to the device; false when the service refused it.
    virtual bool send(const QString& deviceId, const QUrl& file) = 0;

    static std::shared_ptr<NearbyShare> createDefault();
};

} // namespace platform

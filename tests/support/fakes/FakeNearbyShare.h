#pragma once

#include "platform/NearbyShare.h"

namespace testing::orvinta {

// Devices set by hand; every send and every device lookup is logged.
class FakeNearbyShare : public platform::NearbyShare {
public:
    QList<platform::NearbyDevice> devices;
    QList<QPair<QString, QUrl>> sent;
    int lookups = 0;
    bool refuse = false;

    QList<platform::NearbyDevice> reachableDevices() override
    {
        ++lookups;
        return devices;
    }
    bool send(const QString& deviceId, const QUrl& file) override
    {
        sent.append({ deviceId, file });
        return !refuse;
    }
};

} // namespace testing::orvinta

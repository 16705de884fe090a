#pragma once

#include "platform/NearbyShare.h"

namespace testing::orvinta {

// Devices set by hand, answered at once; every send and every device lookup is logged.
class FakeNearbyShare : public platform::NearbyShare {
public:
    QList<platform::NearbyDevice> devices;
    QList<QPair<QString, QUrl>> sent;
    int lookups = 0;
    bool refuse = false;

    void reachableDevices(QObject*, std::function<void(QList<platform::NearbyDevice>)> answer) override
    {
        ++lookups;
        answer(devices);
    }
    void send(const QString& deviceId, const QUrl& file, QObject*, std::function<void(bool)> answer) override
    {
        sent.append({ deviceId, file });
        answer(!refuse);
    }
};

} // namespace testing::orvinta

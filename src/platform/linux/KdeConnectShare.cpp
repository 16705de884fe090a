#include "platform/NearbyShare.h"

#include "KdeConnectProxy.h"

#include <QDBusConnection>
#include <algorithm>

namespace platform {

namespace {

constexpr auto kService = "org.kde.kdeconnect";
constexpr auto kDaemonPath = "/modules/kdeconnect";
// Calls go to a local daemon; a hung one must not freeze the panel for long.
constexpr int kTimeoutMs = 3000;

// KDE Connect's daemon on the session bus: its reachable paired devices and their share plugin.
class KdeConnectShare : public NearbyShare {
public:
    QList<NearbyDevice> reachableDevices() override
    {
        OrgKdeKdeconnectDaemonInterface daemon(kService, kDaemonPath, QDBusConnection::sessionBus());
        daemon.setTimeout(kTimeoutMs);
        const QDBusReply<QStringList> ids = daemon.devices(true, true);
        if (!ids.isValid())
            return {};
        QList<NearbyDevice> devices;
        for (const QString& id : ids.value()) {
            if (!isPathSafe(id))
                continue;
            OrgKdeKdeconnectDeviceInterface device(kService, devicePath(id), QDBusConnection::sessionBus());
            device.setTimeout(kTimeoutMs);
            const QString name = device.name();
            devices << NearbyDevice { id, name.isEmpty() ? id : name };
        }
        return devices;
    }

    bool send(const QString& deviceId, const QUrl& file) override
    {
        if (!isPathSafe(deviceId))
            return false;
        OrgKdeKdeconnectDeviceShareInterface share(
            kService, devicePath(deviceId) + "/share", QDBusConnection::sessionBus());
        share.setTimeout(kTimeoutMs);
        QDBusPendingReply<> reply = share.shareUrl(file.toString(QUrl::FullyEncoded));
        reply.waitForFinished();
        return !reply.isError();
    }

private:
    // Device ids name D-Bus objects; one that cannot is never addressed.
    static bool isPathSafe(const QString& id)
    {
        return !id.isEmpty()
            && std::all_of(id.begin(), id.end(), [](QChar c) { return (c.isLetterOrNumber() && c.unicode() < 128) || c == u'_'; });
    }

    static QString devicePath(const QString& id) { return QString::fromLatin1(kDaemonPath) + "/devices/" + id; }
};

} // namespace

std::shared_ptr<NearbyShare> NearbyShare::createDefault()
{
    return std::make_shared<KdeConnectShare>();
}

} // namespace platform

#include "platform/NearbyShare.h"

#include "KdeConnectProxy.h"
#include "platform/MainQueue.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <algorithm>
#include <iterator>
#include <memory>

namespace platform {

namespace {

constexpr auto kService = "org.kde.kdeconnect";
constexpr auto kDaemonPath = "/modules/kdeconnect";
// Calls go to a local daemon; one that hangs is given up on after this.
constexpr int kTimeoutMs = 3000;

// Runs done with the finished call on the main thread, unless context is gone first.
void whenFinished(const QDBusPendingCall& call, QObject* context, std::function<void(const QDBusPendingCall&)> done)
{
    auto* watcher = new QDBusPendingCallWatcher(call);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
        [back = MainQueue::callbackIn(context, std::move(done))](QDBusPendingCallWatcher* w) mutable {
            w->deleteLater();
            back(QDBusPendingCall(*w));
        });
}

// KDE Connect's daemon on the session bus: its reachable paired devices and their share plugin.
class KdeConnectShare : public NearbyShare {
public:
    void reachableDevices(QObject* context, std::function<void(QList<NearbyDevice>)> answer) override
    {
        OrgKdeKdeconnectDaemonInterface daemon(kService, kDaemonPath, QDBusConnection::sessionBus());
        daemon.setTimeout(kTimeoutMs);
        whenFinished(daemon.devices(true, true), context, [context, answer = std::move(answer)](const QDBusPendingCall& call) {
            const QDBusPendingReply<QStringList> reply = call;
            const QStringList ids = reply.isError() ? QStringList() : reply.value();
            QStringList safe;
            std::copy_if(ids.begin(), ids.end(), std::back_inserter(safe), isPathSafe);
            named(safe, context, answer);
        });
    }

    void send(const QString& deviceId, const QUrl& file, QObject* context, std::function<void(bool)> answer) override
    {
        if (!isPathSafe(deviceId)) {
            answer(false);
            return;
        }
        OrgKdeKdeconnectDeviceShareInterface share(kService, devicePath(deviceId) + "/share", QDBusConnection::sessionBus());
        share.setTimeout(kTimeoutMs);
        whenFinished(share.shareUrl(file.toString(QUrl::FullyEncoded)), context,
            [answer = std::move(answer)](const QDBusPendingCall& call) { answer(!call.isError()); });
    }

private:
    // Asks each device for its name, all at once; a device that does not say is shown by its id.
    static void named(const QStringList& ids, QObject* context, const std::function<void(QList<NearbyDevice>)>& answer)
    {
        if (ids.isEmpty()) {
            answer({});
            return;
        }
        struct Gathering {
            QList<NearbyDevice> devices;
            qsizetype waiting = 0;
        };
        auto gathering = std::make_shared<Gathering>();
        gathering->waiting = ids.size();
        for (const QString& id : ids) {
            gathering->devices << NearbyDevice { id, id };
            QDBusMessage get = QDBusMessage::createMethodCall(
                kService, devicePath(id), "org.freedesktop.DBus.Properties", "Get");
            get << QStringLiteral("org.kde.kdeconnect.device") << QStringLiteral("name");
            const qsizetype index = gathering->devices.size() - 1;
            whenFinished(QDBusConnection::sessionBus().asyncCall(get, kTimeoutMs), context,
                [gathering, index, answer](const QDBusPendingCall& call) {
                    const QDBusPendingReply<QDBusVariant> name = call;
                    if (!name.isError() && !name.value().variant().toString().isEmpty())
                        gathering->devices[index].name = name.value().variant().toString();
                    if (--gathering->waiting == 0)
                        answer(gathering->devices);
                });
        }
    }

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

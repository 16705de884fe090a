/*
 * Finds nearby devices and hands them a file by calling the KDE Connect daemon over the session
 * bus. Listing takes two rounds: one call fetches the device ids, then one call per id asks for
 * its name, and the caller is answered when the last of those replies is in. Sending is a single
 * call on the chosen device's share object. Ids become part of object paths, so both routes check
 * them before a path is built.
 */
#include "platform/NearbyShare.h"

#include "platform/Bus.h"

#include <QDBusMessage>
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

// Checking the signature as well as the type lets callers take the first argument without testing
// for an empty list.
bool answered(const QDBusMessage& reply, const char* signature)
{
    return reply.type() == QDBusMessage::ReplyMessage && reply.signature() == QLatin1String(signature);
}

// KDE Connect's daemon on the session bus: its reachable paired devices and their share plugin.
class KdeConnectShare : public NearbyShare {
public:
    void reachableDevices(QObject* context, std::function<void(QList<NearbyDevice>)> answer) override
    {
        QDBusMessage devices = QDBusMessage::createMethodCall(
            kService, kDaemonPath, QStringLiteral("org.kde.kdeconnect.daemon"), QStringLiteral("devices"));
        devices << true << true;
        Bus::call(
            Bus::session(), devices, context,
            [context, answer = std::move(answer)](const QDBusMessage& reply) {
                const QStringList ids = answered(reply, "as") ? reply.arguments().constFirst().toStringList() : QStringList();
                QStringList safe;
                std::copy_if(ids.begin(), ids.end(), std::back_inserter(safe), isPathSafe);
                named(safe, context, answer);
            },
            kTimeoutMs);
    }

    void send(const QString& deviceId, const QUrl& file, QObject* context, std::function<void(bool)> answer) override
    {
        if (!isPathSafe(deviceId)) {
            answer(false);
            return;
        }
        QDBusMessage share = QDBusMessage::createMethodCall(
            kService, devicePath(deviceId) + "/share", QStringLiteral("org.kde.kdeconnect.device.share"), QStringLiteral("shareUrl"));
        // The URL goes out as a string in its escaped form: a space in a file name travels as %20.
        share << file.toString(QUrl::FullyEncoded);
        // True means the daemon accepted the call, not that the file has reached the device.
        Bus::call(
            Bus::session(), share, context,
            [answer = std::move(answer)](const QDBusMessage& reply) { answer(reply.type() == QDBusMessage::ReplyMessage); },
            kTimeoutMs);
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
            // Replies may come in any order, so each keeps the position of its own entry; an index
            // stays valid while the list grows.
            const qsizetype index = gathering->devices.size() - 1;
            Bus::call(
                Bus::session(), get, context,
                [gathering, index, answer](const QDBusMessage& reply) {
                    const QString name = answered(reply, "v") ? reply.arguments().constFirst().value<QDBusVariant>().variant().toString()
                                                              : QString();
                    if (!name.isEmpty())
                        gathering->devices[index].name = name;
                    // A reply without a usable name counts down too; otherwise one such device
                    // would keep the whole list from being answered.
                    if (--gathering->waiting == 0)
                        answer(gathering->devices);
                },
                kTimeoutMs);
        }
    }

    // Device ids name D-Bus objects; one that cannot is never addressed.
    static bool isPathSafe(const QString& id)
    {
        // An object path element takes only ASCII letters, digits and underscores: "ab_12" passes,
        // "ab-12" does not. The limit of 128 is needed because isLetterOrNumber also accepts
        // letters such as é.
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

#include "platform/LocalNotifications.h"

#include "NotificationsProxy.h"

#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>

namespace platform {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

// org.freedesktop.Notifications on the session bus. A server that answers GetCapabilities is
// the permission to post; its capabilities say whether the body is read as markup.
class FreedesktopNotifications : public LocalNotifications {
public:
    void post(const QString& title, const QString& body, QObject* context, std::function<void(bool)> done) override
    {
        auto proxy = std::make_shared<OrgFreedesktopNotificationsInterface>(kService, kPath, QDBusConnection::sessionBus());
        QPointer<QObject> guard(context);
        auto finish = [guard, done](bool shown) {
            if (guard && done)
                done(shown);
        };
        if (!proxy->connection().isConnected()) {
            finish(false);
            return;
        }
        auto* asked = new QDBusPendingCallWatcher(proxy->GetCapabilities());
        QObject::connect(asked, &QDBusPendingCallWatcher::finished, asked, [proxy, title, body, finish](QDBusPendingCallWatcher* w) {
            w->deleteLater();
            const QDBusPendingReply<QStringList> capabilities = *w;
            if (capabilities.isError()) {
                finish(false);
                return;
            }
            const QString text = capabilities.value().contains(QStringLiteral("body-markup")) ? escapeNotificationMarkup(body) : body;
            auto* sent = new QDBusPendingCallWatcher(
                proxy->Notify(QStringLiteral("Orvinta"), 0, QString(), title, text, {}, {}, -1));
            QObject::connect(sent, &QDBusPendingCallWatcher::finished, sent, [proxy, finish](QDBusPendingCallWatcher* s) {
                s->deleteLater();
                finish(!QDBusPendingReply<uint>(*s).isError());
            });
        });
    }
};

} // namespace

std::shared_ptr<LocalNotifications> LocalNotifications::createDefault()
{
    return std::make_shared<FreedesktopNotifications>();
}

} // namespace platform

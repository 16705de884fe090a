#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <vector>

namespace testing::orvinta {

// A desktop notification server on a test bus: it answers GetCapabilities with the
// capabilities it was given and records every Notify.
class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Notification {
        QString appName;
        QString summary;
        QString body;
        QVariantMap hints;
        uint id = 0;
    };

    explicit FakeNotificationServer(QDBusConnection bus, QStringList capabilities = { "body" });
    ~FakeNotificationServer() override;

    // Takes the well-known name; false when the bus refused it.
    bool start();
    const std::vector<Notification>& received() const { return m_received; }

public slots:
    QStringList GetCapabilities();
    uint Notify(const QString& app_name, uint replaces_id, const QString& app_icon, const QString& summary,
        const QString& body, const QStringList& actions, const QVariantMap& hints, int expire_timeout);
    QString GetServerInformation(QString& vendor, QString& version, QString& spec_version);

private:
    QDBusConnection m_bus;
    QStringList m_capabilities;
    std::vector<Notification> m_received;
    uint m_nextId = 1;
};

} // namespace testing::orvinta

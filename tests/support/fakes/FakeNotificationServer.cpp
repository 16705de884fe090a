#include "support/fakes/FakeNotificationServer.h"

namespace testing::orvinta {

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
}

FakeNotificationServer::FakeNotificationServer(QDBusConnection bus, QStringList capabilities)
    : m_bus(std::move(bus))
    , m_capabilities(std::move(capabilities))
{
}

FakeNotificationServer::~FakeNotificationServer()
{
    m_bus.unregisterService(kService);
    m_bus.unregisterObject(kPath);
}

bool FakeNotificationServer::start()
{
    return m_bus.registerObject(kPath, this, QDBusConnection::ExportAllSlots) && m_bus.registerService(kService);
}

QStringList FakeNotificationServer::GetCapabilities()
{
    return m_capabilities;
}

uint FakeNotificationServer::Notify(const QString& app_name, uint replaces_id, const QString&, const QString& summary,
    const QString& body, const QStringList&, const QVariantMap& hints, int)
{
    const uint id = replaces_id != 0 ? replaces_id : m_nextId++;
    m_received.push_back({ app_name, summary, body, hints, id });
    return id;
}

QString FakeNotificationServer::GetServerInformation(QString& vendor, QString& version, QString& spec_version)
{
    vendor = QStringLiteral("Orvinta tests");
    version = QStringLiteral("1");
    spec_version = QStringLiteral("1.2");
    return QStringLiteral("fake-notifications");
}

} // namespace testing::orvinta

#include "support/fakes/FakeGeoClue.h"

#include <QTimer>

namespace testing::orvinta {

namespace {
const QString kService = QStringLiteral("org.freedesktop.GeoClue2");
const QString kManagerPath = QStringLiteral("/org/freedesktop/GeoClue2/Manager");
const QString kClientPath = QStringLiteral("/org/freedesktop/GeoClue2/Client/1");
}

FakeGeoClue::FakeGeoClue(QDBusConnection bus)
    : m_bus(std::move(bus))
    , m_client(*this)
{
}

FakeGeoClue::~FakeGeoClue()
{
    m_bus.unregisterService(kService);
    m_bus.unregisterObject(kManagerPath);
    m_bus.unregisterObject(kClientPath);
    for (size_t i = 0; i < m_locations.size(); ++i)
        m_bus.unregisterObject(QStringLiteral("/org/freedesktop/GeoClue2/Location/%1").arg(i + 1));
}

bool FakeGeoClue::start()
{
    return m_bus.registerObject(kManagerPath, this, QDBusConnection::ExportAllSlots)
        && m_bus.registerObject(kClientPath, &m_client,
            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals | QDBusConnection::ExportAllProperties)
        && m_bus.registerService(kService);
}

QDBusObjectPath FakeGeoClue::GetClient()
{
    return QDBusObjectPath(kClientPath);
}

void FakeGeoClue::sendFix(double lat, double lon)
{
    m_locations.push_back(std::make_unique<FakeGeoClueLocation>(lat, lon));
    const QString path = QStringLiteral("/org/freedesktop/GeoClue2/Location/%1").arg(m_locations.size());
    m_bus.registerObject(path, m_locations.back().get(), QDBusConnection::ExportAllProperties);
    const QString old = m_lastLocation;
    m_lastLocation = path;
    emit m_client.LocationUpdated(QDBusObjectPath(old), QDBusObjectPath(path));
}

void FakeGeoClueClient::Start()
{
    ++m_owner.m_starts;
    if (m_owner.denyStart) {
        sendErrorReply(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"), QStringLiteral("Not allowed"));
        return;
    }
    m_owner.m_active = true;
    if (m_owner.fixOnStart)
        QTimer::singleShot(0, &m_owner, [this] { m_owner.sendFix(m_owner.fixLatitude, m_owner.fixLongitude); });
}

void FakeGeoClueClient::Stop()
{
    ++m_owner.m_stops;
    m_owner.m_active = false;
}

} // namespace testing::orvinta

#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <memory>
#include <vector>

namespace testing::orvinta {

class FakeGeoClueLocation : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.GeoClue2.Location")
    Q_PROPERTY(double Latitude READ latitude)
    Q_PROPERTY(double Longitude READ longitude)
    Q_PROPERTY(double Accuracy READ accuracy)
public:
    FakeGeoClueLocation(double lat, double lon)
        : m_lat(lat)
        , m_lon(lon)
    {
    }
    double latitude() const { return m_lat; }
    double longitude() const { return m_lon; }
    double accuracy() const { return 1000; }

private:
    double m_lat;
    double m_lon;
};

class FakeGeoClue;

class FakeGeoClueClient : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.GeoClue2.Client")
    Q_PROPERTY(QString DesktopId READ desktopId WRITE setDesktopId)
    Q_PROPERTY(uint RequestedAccuracyLevel READ accuracyLevel WRITE setAccuracyLevel)
public:
    explicit FakeGeoClueClient(FakeGeoClue& owner)
        : m_owner(owner)
    {
    }
    QString desktopId() const { return m_desktopId; }
    void setDesktopId(const QString& id) { m_desktopId = id; }
    uint accuracyLevel() const { return m_accuracy; }
    void setAccuracyLevel(uint level) { m_accuracy = level; }

public slots:
    void Start();
    void Stop();

signals:
    void LocationUpdated(const QDBusObjectPath& oldPath, const QDBusObjectPath& newPath);

private:
    FakeGeoClue& m_owner;
    QString m_desktopId;
    uint m_accuracy = 0;
};

// The desktop's location service on a test bus: one client, which answers Start with a refusal
// or with nothing, and positions sent by hand (or at once on Start).
class FakeGeoClue : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.GeoClue2.Manager")
public:
    explicit FakeGeoClue(QDBusConnection bus);
    ~FakeGeoClue() override;

    // Takes the well-known name; false when the bus refused it.
    bool start();

    // Start answers AccessDenied, as when the user or the desktop refused.
    bool denyStart = false;
    // A position to send right after each Start, if any.
    bool fixOnStart = false;
    double fixLatitude = 52.52;
    double fixLongitude = 13.405;

    void sendFix(double lat, double lon);
    int starts() const { return m_starts; }
    int stops() const { return m_stops; }
    bool active() const { return m_active; }
    QString desktopId() const { return m_client.desktopId(); }
    uint accuracyLevel() const { return m_client.accuracyLevel(); }

public slots:
    QDBusObjectPath GetClient();

private:
    friend class FakeGeoClueClient;
    QDBusConnection m_bus;
    FakeGeoClueClient m_client;
    std::vector<std::unique_ptr<FakeGeoClueLocation>> m_locations;
    QString m_lastLocation = QStringLiteral("/");
    int m_starts = 0;
    int m_stops = 0;
    bool m_active = false;
};

} // namespace testing::orvinta

#pragma once

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariant>

namespace platform {

class Defaults;

struct Coordinate {
    double latitude = 0;
    double longitude = 0;
    bool operator==(const Coordinate&) const = default;
};

// The user's position, about a neighbourhood's accuracy, from the desktop's location service
// (GeoClue) on the bus given. There is no permission query on Linux, so the status is what the
// last attempt showed: not asked yet, granted once a position came (remembered for later
// launches), denied when the service refused, restricted when there is no service.
class Location : public QObject {
    Q_OBJECT
public:
    enum Status { notDetermined = 0, restricted = 1, denied = 2, authorizedAlways = 3, authorizedWhenInUse = 4 };

    // A position that does not come within this long counts as a failure: the service may wait
    // for a source forever.
    static constexpr int kFixTimeoutMs = 30000;

    Location(QDBusConnection bus, Defaults& defaults, QString desktopId, int fixTimeoutMs = kFixTimeoutMs,
        QObject* parent = nullptr);
    ~Location() override;

    Status status() const { return m_status; }
    bool isUpdating() const { return m_updating; }
    // Asks the bus, not the service, whether a location service is there, so that nobody is
    // asked for access to what does not exist: serviceChecked follows, and without a service the
    // status turns restricted first.
    void checkService();
    // Asks the service for positions; the desktop may ask the user first.
    void startUpdating();
    void stopUpdating();

    // Opens the desktop's location privacy settings when a known settings program is installed.
    static bool openPrivacySettings();

signals:
    void locationsUpdated(const QList<platform::Coordinate>& locations);
    void failed(const QString& error);
    void statusChanged(platform::Location::Status status);
    void serviceChecked(bool available);

private:
    void setStatus(Status status);
    void onClient(const QString& path);
    void onError(const QString& name, const QString& message);
    void readLocation(const QString& path);
    void setClientProperty(const QString& name, const QVariant& value);

private slots:
    void onLocationUpdated(const QDBusObjectPath& oldPath, const QDBusObjectPath& newPath);

private:
    QDBusConnection m_bus;
    Defaults& m_defaults;
    QString m_desktopId;
    Status m_status = notDetermined;
    bool m_updating = false;
    QString m_clientPath;
    QTimer m_fixTimer;
    // Counts starts, so a late answer to an earlier one is dropped.
    quint64 m_attempt = 0;
    // Counts checks for the service, likewise.
    quint64 m_check = 0;
};

} // namespace platform

#pragma once

#include "app/AnswerGate.h"
#include "platform/Location.h"
#include "widgets/WeatherLogic.h"

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

namespace platform {
class Defaults;
}

// The weather tool's state: finds the position once, names the place, fetches the forecast when
// the view appears and the report is missing or older than ten minutes. A failed refresh keeps
// the report on screen, marked outdated; only the latest request's answer counts. Main thread
// only.
class WeatherViewModel : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kStaleSeconds = 600;

    // The forecast host is fixed; "weather_base_url" replaces it only with a loopback address.
    // Place names come from the reverse geocoder, whose host "geocode_base_url" likewise
    // replaces; set to the empty text, it turns place names off.
    WeatherViewModel(platform::Location& location, platform::Defaults& defaults, QObject* parent = nullptr);
    static WeatherViewModel& shared();

    const std::optional<WeatherReport>& report() const { return m_report; }
    // The place name above the current conditions; empty until one is known.
    const QString& location() const { return m_placeName; }
    // What the view shows while there is no report.
    const QString& status() const { return m_status; }
    // The latest refresh failed: the report on show is the last one read.
    bool outdated() const { return m_outdated; }
    bool needsAccess() const;
    platform::Location::Status authorizationStatus() const { return m_location.status(); }
    bool resolvingLocation() const { return m_resolving; }
    // The bus is being asked whether there is a location service at all.
    bool checkingService() const { return m_checkingService; }
    const std::optional<platform::Coordinate>& coordinate() const { return m_coordinate; }

    // Called each time the view comes on screen.
    void refreshIfNeeded();
    // The access button: asks for the position again, or opens the privacy settings when the
    // service refused.
    void requestAccess();
    // Stands in for opening the location privacy settings (tests record the call).
    void setSettingsOpener(std::function<bool()> open) { m_openSettings = std::move(open); }

    // What a failed forecast request is said as.
    static QString failureText();

    // The place a reverse-geocoding reply names: city, town, village or municipality, else the
    // state or county, else "Here"; none when the reply names no address.
    static std::optional<QString> placeName(const QJsonObject& reply);

signals:
    // Any of the fields above changed, or the view should read them again.
    void changed();

private:
    void fetchWeather();
    void geocode(const platform::Coordinate& at);
    void onLocations(const QList<platform::Coordinate>& locations);
    void onFailure();
    void onStatus(platform::Location::Status status);
    void startResolving();

    platform::Location& m_location;
    platform::Defaults& m_defaults;
    QUrl m_forecastBase;
    std::optional<QUrl> m_geocodeBase;
    std::optional<WeatherReport> m_report;
    QString m_placeName;
    QString m_status = QStringLiteral("Loading…");
    std::optional<platform::Coordinate> m_coordinate;
    QDateTime m_lastFetch;
    bool m_outdated = false;
    bool m_resolving = false;
    bool m_checkingService = false;
    // The latest forecast and place-name requests, for the position known now.
    AnswerGate m_gate;
    std::function<bool()> m_openSettings;
};

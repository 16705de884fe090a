/*
 * Finds one position, then fetches the forecast and the place name for it, and emits changed() so
 * that a view reads the state again. A refresh either fetches at once for a known position or
 * starts the location client, in which case onLocations continues with both requests. Forecast and
 * place name go through one gate under separate keys, so neither waits for or cancels the other.
 * The position is kept until requestAccess lets it go, and later refreshes reuse it.
 */
#include "widgets/WeatherViewModel.h"

#include "platform/Bus.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/Http.h"
#include "widgets/JsonReply.h"

#include <QDBusConnection>
#include <QLocale>

namespace {

const QString kGeocodeKey = QStringLiteral("geocode_base_url");
const QString kForecast = QStringLiteral("forecast");
const QString kPlace = QStringLiteral("place");

} // namespace

WeatherViewModel::WeatherViewModel(platform::Location& location, platform::Defaults& defaults, QObject* parent)
    : QObject(parent)
    , m_location(location)
    , m_defaults(defaults)
    , m_forecastBase(platform::Http::serviceBase(QStringLiteral("api.open-meteo.com"),
          QUrl(defaults.stringValue("weather_base_url", QString()))))
    , m_openSettings(&platform::Location::openPrivacySettings)
{
    // Written as the empty text, the setting turns the lookup off; never written, the public
    // geocoder is used.
    const QString geocode = defaults.stringValue(kGeocodeKey, QString());
    // An unset key and one written as empty text both read as empty here, so contains() is what
    // tells them apart.
    if (!defaults.contains(kGeocodeKey) || !geocode.isEmpty())
        m_geocodeBase = platform::Http::serviceBase(QStringLiteral("nominatim.openstreetmap.org"), QUrl(geocode));
    connect(&m_location, &platform::Location::locationsUpdated, this, &WeatherViewModel::onLocations);
    connect(&m_location, &platform::Location::failed, this, &WeatherViewModel::onFailure);
    connect(&m_location, &platform::Location::statusChanged, this, &WeatherViewModel::onStatus);
    // Clearing the flag lets needsAccess() turn true, so the view has to read the state again even
    // though nothing else changed.
    connect(&m_location, &platform::Location::serviceChecked, this, [this] {
        m_checkingService = false;
        emit changed();
    });
}

WeatherViewModel& WeatherViewModel::shared()
{
    // The view model holds a reference to this location, so it is made first. Neither object is
    // ever deleted, which keeps the reference valid until the process ends.
    static auto* location = new platform::Location(platform::Bus::system(), platform::Defaults::shared(),
        QStringLiteral("com.orvinta.Orvinta"));
    static auto* instance = new WeatherViewModel(*location, platform::Defaults::shared());
    return *instance;
}

bool WeatherViewModel::needsAccess() const
{
    // The prompt is for when there is nothing to show and nothing under way. A report or a known
    // position keeps it away even if the status is denied by then.
    return !m_report && !m_coordinate && !m_resolving && !m_checkingService
        && m_location.status() != platform::Location::authorizedAlways;
}

void WeatherViewModel::startResolving()
{
    // The flag goes up before the client starts, because onLocations and onFailure ignore anything
    // that arrives while it is down, even a signal sent during the call.
    m_resolving = true;
    m_location.startUpdating();
}

void WeatherViewModel::refreshIfNeeded()
{
    const QDateTime now = platform::Clock::currentTime();
    // The age limit is inclusive: a report fetched at 12:00:00 is still kept at 12:10:00 and
    // fetched again from 12:10:01.
    if (m_report && m_lastFetch.isValid() && m_lastFetch.secsTo(now) <= kStaleSeconds)
        return;
    if (!m_coordinate) {
        // No forecast can be asked for without a position, so this path ends here and onLocations
        // calls fetchWeather() later.
        if (m_location.status() == platform::Location::authorizedAlways) {
            startResolving();
        } else if (m_location.status() == platform::Location::notDetermined && !m_resolving) {
            // Access is asked for only where a service could grant it.
            m_checkingService = true;
            // The flag is set before the call, so an answer given during it still clears the flag
            // instead of being overwritten.
            m_location.checkService();
        }
        emit changed();
        return;
    }
    // The known position is used again without asking the location service, so only the weather is
    // renewed.
    fetchWeather();
}

void WeatherViewModel::requestAccess()
{
    // A refusal can only be changed in the settings, so this returns before the position or a
    // running request is touched.
    if (m_location.status() == platform::Location::denied) {
        m_openSettings();
        return;
    }
    // Without a location service (restricted) there is nothing to open: ask again, in case one
    // has started since.
    m_coordinate.reset();
    // Whatever is still on its way was asked for the position let go.
    m_gate.drop(kForecast);
    // A late place name would otherwise end up above the weather of the next position.
    m_gate.drop(kPlace);
    // Starting the client is what asks the desktop for permission on Linux.
    startResolving();
    emit changed();
}

void WeatherViewModel::fetchWeather()
{
    if (!m_coordinate)
        return;
    const auto url = WeatherLogic::url(m_coordinate->latitude, m_coordinate->longitude, m_forecastBase);
    if (!url)
        return;
    platform::HttpRequest request;
    request.url = *url;
    // A newer request, or a position let go, makes this answer and this failure no longer wanted.
    m_gate.send(m_gate.ask(kForecast), std::move(request), this, [this](const platform::HttpResponse& r) {
        const auto reply = jsonObject(r.body);
        // Whether the request succeeded is decided by the body: it has to be a JSON object that
        // parses to a report. Anything else takes one of the failure branches below.
        const auto report = reply ? WeatherLogic::parse(*reply) : std::nullopt;
        if (report) {
            m_report = report;
            // The time is set on success only, so after a failure the old age still counts and the
            // next refresh tries again instead of waiting ten minutes.
            m_lastFetch = platform::Clock::currentTime();
            m_outdated = false;
        } else if (!m_report) {
            // With no report to keep, the failure becomes the status line. Once there is one, it
            // stays and is only marked outdated.
            m_status = failureText();
        } else {
            m_outdated = true;
        }
        emit changed();
    });
}

void WeatherViewModel::onLocations(const QList<platform::Coordinate>& locations)
{
    // One position is taken for each start. Updates that still arrive after the client was stopped
    // find the flag down and change nothing.
    if (!m_resolving || locations.isEmpty())
        return;
    m_resolving = false;
    m_location.stopUpdating();
    m_coordinate = locations.last();
    // The two requests are independent and may be answered in either order; each answer emits
    // changed() by itself.
    geocode(*m_coordinate);
    fetchWeather();
    emit changed();
}

void WeatherViewModel::onFailure()
{
    if (!m_resolving)
        return;
    m_resolving = false;
    // Left running, the service would keep looking for a position nobody waits for.
    m_location.stopUpdating();
    m_status = QStringLiteral("Couldn't find your location");
    emit changed();
}

void WeatherViewModel::onStatus(platform::Location::Status status)
{
    // A refusal ends the wait, as no position will come. Permission starts a lookup only when no
    // position is known and none is being looked for, so a repeated signal does not start a second
    // one.
    if (status == platform::Location::restricted || status == platform::Location::denied)
        m_resolving = false;
    else if (status == platform::Location::authorizedAlways && !m_coordinate && !m_resolving)
        startResolving();
    emit changed();
}

void WeatherViewModel::geocode(const platform::Coordinate& at)
{
    if (!m_geocodeBase)
        return;
    // The trailing slash is stripped because the path added here begins with one; a base ending in
    // a slash would otherwise give two.
    const QString text = m_geocodeBase->toString(QUrl::StripTrailingSlash) + QStringLiteral("/reverse?format=jsonv2&lat=")
        + WeatherLogic::coordinateText(at.latitude) + QStringLiteral("&lon=") + WeatherLogic::coordinateText(at.longitude)
        + QStringLiteral("&zoom=10");
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return;
    platform::HttpRequest request;
    request.url = url;
    // The language header decides in which language the place is named: the first interface
    // language, or "en" when the list is empty.
    request.headers = { { "User-Agent", "Orvinta/1.0" },
        { "Accept-Language", QLocale().uiLanguages().value(0, QStringLiteral("en")).toUtf8() } };
    request.timeoutMs = 15000;
    m_gate.send(m_gate.ask(kPlace), std::move(request), this, [this](const platform::HttpResponse& r) {
        // A failed lookup, or one without an address, leaves the name as it was and is not
        // reported; the weather does not depend on it.
        if (!r.ok())
            return;
        const auto reply = jsonObject(r.body);
        const auto name = reply ? placeName(*reply) : std::nullopt;
        if (!name)
            return;
        m_placeName = *name;
        emit changed();
    });
}

QString WeatherViewModel::failureText()
{
    return QStringLiteral("Couldn't load the weather");
}

std::optional<QString> WeatherViewModel::placeName(const QJsonObject& reply)
{
    const QJsonValue addressValue = reply.value("address");
    if (!addressValue.isObject())
        return std::nullopt;
    const QJsonObject address = addressValue.toObject();
    // Returns the first value that is not blank, in the order of the keys. A missing key or a
    // value that is no string reads as empty and is passed over: with town " " and village "Hill"
    // the result is "Hill".
    auto first = [&](std::initializer_list<const char*> keys) -> QString {
        for (const char* key : keys) {
            const QString v = address.value(QLatin1String(key)).toString().trimmed();
            if (!v.isEmpty())
                return v;
        }
        return {};
    };
    const QString locality = first({ "city", "town", "village", "municipality" });
    if (!locality.isEmpty())
        return locality;
    const QString area = first({ "state", "county" });
    if (!area.isEmpty())
        return area;
    return QStringLiteral("Here");
}

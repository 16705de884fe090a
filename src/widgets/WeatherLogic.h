#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

// One hour of the forecast; `hour` is the hour of day as the service wrote it ("09").
struct HourPoint {
    QString hour;
    double temp = 0;
    int code = 0;
    int rainChance = 0;
    bool operator==(const HourPoint&) const = default;
};

// One day of the forecast; the first is labelled "Today".
struct DayPoint {
    QString label;
    double min = 0;
    double max = 0;
    int code = 0;
    int rainChance = 0;
    bool operator==(const DayPoint&) const = default;
};

// Current conditions and the forecast, in the service's units: °C, km/h, mm, percent.
struct WeatherReport {
    double temp = 0;
    double feelsLike = 0;
    int humidity = 0;
    double windKmh = 0;
    double rainMm = 0;
    int code = 0;
    bool isDay = true;
    QList<HourPoint> hourly;
    QList<DayPoint> daily;
    bool operator==(const WeatherReport&) const = default;
};

struct WeatherDescription {
    QString text;
    QString symbol;
    bool operator==(const WeatherDescription&) const = default;
};

// The forecast request, its reply and the texts of the weather tool. No I/O, no state.
namespace WeatherLogic {

// The forecast request for a position on the service at `base` (an origin).
std::optional<QUrl> url(double lat, double lon, const QUrl& base);
// The decoded reply; nothing when the current temperature or weather code is unusable.
std::optional<WeatherReport> parse(const QJsonObject& reply);
// "2025-03-14" gives "Fri" (the weekday at noon UTC); text that is no date comes back unchanged.
QString dayLabel(const QString& date);
// A WMO weather code as a short text and a symbol name.
WeatherDescription describe(int code, bool isDay);

QString temperatureText(double celsius, bool imperial);
QString windText(double kmh, bool imperial);
QString rainText(double mm, bool imperial);

// A coordinate as the shortest text that reads back to the same value, with at least one
// fraction digit and a point: 52.52, -0.1278, 10.0.
QString coordinateText(double degrees);

} // namespace WeatherLogic

/*
 * Turns a position into a forecast request, the JSON reply into a WeatherReport and its figures
 * into display text. The field names in the query of url() are the ones parse() and its helpers
 * read back, so the two must change together. The current temperature and weather code are
 * required; other parts fall back to a default, an empty list or a skipped entry. Hourly and daily
 * values arrive as parallel arrays and are joined by index. Figures stay in metric units until the
 * text functions convert them.
 */
#include "widgets/WeatherLogic.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonValue>
#include <QRegularExpression>
#include <QStringList>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

// JSON numbers, with true and false as 1 and 0; nothing else is a number.
std::optional<double> number(const QJsonValue& v)
{
    if (v.isDouble())
        return v.toDouble();
    if (v.isBool())
        return v.toBool() ? 1.0 : 0.0;
    return std::nullopt;
}

// Truncated toward zero; a value no int can hold reads as 0 instead of overflowing.
int integer(double v)
{
    // Converting a double outside the int range is undefined behaviour, so it is caught first. The
    // bounds lie one past the range because truncation drops the fraction: 2147483647.9 still
    // gives 2147483647, while 2147483648.0 gives 0.
    if (!std::isfinite(v) || v <= double(std::numeric_limits<int>::min()) - 1.0
        || v >= double(std::numeric_limits<int>::max()) + 1.0)
        return 0;
    return int(v);
}

// Empty only when the value is no number; a number out of range still counts and yields 0.
std::optional<int> integer(const QJsonValue& v)
{
    if (const auto n = number(v))
        return integer(*n);
    return std::nullopt;
}

// "2025-03-14T09:00" is split at the T, then its last part at the colon, which leaves "09". Text
// with nothing between the separators comes back unchanged.
QString hourLabel(const QString& time)
{
    const QStringList dateAndTime = time.split(u'T', Qt::SkipEmptyParts);
    if (dateAndTime.isEmpty())
        return time;
    const QStringList parts = dateAndTime.last().split(u':', Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return time;
    return parts.first();
}

// The i-th probability, or 0 where the array is short or holds no number.
int chanceAt(const QJsonArray& chances, qsizetype i)
{
    if (i >= chances.size())
        return 0;
    return integer(chances.at(i)).value_or(0);
}

// A missing array or a time that is no string empties the whole list, while a bad value inside an
// array costs only its own hour.
QList<HourPoint> hours(const QJsonObject& reply)
{
    const QJsonValue block = reply.value("hourly");
    if (!block.isObject())
        return {};
    const QJsonObject o = block.toObject();
    const QJsonValue time = o.value("time");
    const QJsonValue temps = o.value("temperature_2m");
    const QJsonValue codes = o.value("weather_code");
    if (!time.isArray() || !temps.isArray() || !codes.isArray())
        return {};
    const QJsonArray times = time.toArray();
    for (const QJsonValue& t : times) {
        if (!t.isString())
            return {};
    }
    const QJsonArray t = temps.toArray();
    const QJsonArray c = codes.toArray();
    // Optional, unlike the three above: toArray() on a missing value is an empty array, for which
    // chanceAt() gives 0.
    const QJsonArray chances = o.value("precipitation_probability").toArray();
    QList<HourPoint> out;
    for (qsizetype i = 0; i < times.size(); ++i) {
        // The arrays may differ in length: with 12 times and 10 temperatures the last two hours
        // are left out.
        if (i >= t.size() || i >= c.size())
            continue;
        const auto temp = number(t.at(i));
        const auto code = integer(c.at(i));
        if (!temp || !code)
            continue;
        // i counts positions in the reply, not in the output, so a skipped hour doesn't shift the
        // chances of the later ones.
        out.append({ hourLabel(times.at(i).toString()), *temp, *code, chanceAt(chances, i) });
    }
    return out;
}

// Follows the rules of hours(), but a day needs both its maximum and its minimum.
QList<DayPoint> days(const QJsonObject& reply)
{
    const QJsonValue block = reply.value("daily");
    if (!block.isObject())
        return {};
    const QJsonObject o = block.toObject();
    const QJsonValue time = o.value("time");
    const QJsonValue maxs = o.value("temperature_2m_max");
    const QJsonValue mins = o.value("temperature_2m_min");
    const QJsonValue codes = o.value("weather_code");
    if (!time.isArray() || !maxs.isArray() || !mins.isArray() || !codes.isArray())
        return {};
    const QJsonArray times = time.toArray();
    for (const QJsonValue& t : times) {
        if (!t.isString())
            return {};
    }
    const QJsonArray hi = maxs.toArray();
    const QJsonArray lo = mins.toArray();
    const QJsonArray c = codes.toArray();
    const QJsonArray chances = o.value("precipitation_probability_max").toArray();
    QList<DayPoint> out;
    for (qsizetype i = 0; i < times.size(); ++i) {
        if (i >= hi.size() || i >= lo.size() || i >= c.size())
            continue;
        const auto max = number(hi.at(i));
        const auto min = number(lo.at(i));
        const auto code = integer(c.at(i));
        if (!max || !min || !code)
            continue;
        // "Today" goes by position in the reply. If entry 0 is skipped, no day carries the label
        // and entry 1 keeps its weekday.
        const QString label = i == 0 ? QStringLiteral("Today") : WeatherLogic::dayLabel(times.at(i).toString());
        out.append({ label, *min, *max, *code, chanceAt(chances, i) });
    }
    return out;
}

// Halves away from zero; no negative zero. A value too large for a text of digits shows a dash.
QString rounded(double v)
{
    const double r = std::round(v);
    if (!std::isfinite(r) || std::fabs(r) > 1e15)
        return QStringLiteral("–");
    // Going through an integer drops the sign of zero: -0.4 rounds to -0.0 and prints "0". The
    // limit above keeps the cast well inside qint64.
    return QString::number(qint64(r));
}

} // namespace

namespace WeatherLogic {

QString coordinateText(double degrees)
{
    // In fixed notation the shortest text of a double can run past 300 characters, for very large
    // and very small values alike; 512 holds them all. to_chars ignores the locale, so the
    // separator is a point.
    std::array<char, 512> buffer {};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), degrees, std::chars_format::fixed);
    QString text = QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
    // 10.0 is written as "10" and gets its ".0" here; infinities and NaN keep their plain text.
    if (std::isfinite(degrees) && !text.contains(u'.'))
        text += QStringLiteral(".0");
    return text;
}

std::optional<QUrl> url(double lat, double lon, const QUrl& base)
{
    const QString text = base.toString(QUrl::StripTrailingSlash) + QStringLiteral("/v1/forecast?latitude=")
        + coordinateText(lat) + QStringLiteral("&longitude=") + coordinateText(lon)
        + QStringLiteral("&current=temperature_2m,apparent_temperature,relative_humidity_2m,wind_speed_10m,"
                         "precipitation,weather_code,is_day"
                         "&hourly=temperature_2m,weather_code,precipitation_probability"
                         "&daily=weather_code,temperature_2m_max,temperature_2m_min,precipitation_probability_max"
                         "&forecast_hours=12&forecast_days=7&timezone=auto");
    // Strict parsing rejects malformed text instead of repairing it. A base without a host can
    // still form a valid relative URL, hence the separate host check.
    const QUrl out(text, QUrl::StrictMode);
    if (!out.isValid() || out.host().isEmpty())
        return std::nullopt;
    return out;
}

std::optional<WeatherReport> parse(const QJsonObject& reply)
{
    const QJsonValue currentValue = reply.value("current");
    if (!currentValue.isObject())
        return std::nullopt;
    const QJsonObject current = currentValue.toObject();
    const auto temp = number(current.value("temperature_2m"));
    const auto code = integer(current.value("weather_code"));
    if (!temp || !code)
        return std::nullopt;

    WeatherReport report;
    report.temp = *temp;
    report.code = *code;
    report.hourly = hours(reply);
    report.daily = days(reply);
    auto num = [&](const char* key) { return number(current.value(QLatin1String(key))).value_or(0.0); };
    // A reply without this key takes the measured temperature, as 0 would pass for a real reading.
    report.feelsLike = current.contains("apparent_temperature") ? num("apparent_temperature") : *temp;
    report.humidity = integer(num("relative_humidity_2m"));
    report.windKmh = num("wind_speed_10m");
    report.rainMm = num("precipitation");
    // Any number but 0 means day, and so does a missing flag.
    const auto isDay = integer(current.value("is_day"));
    report.isDay = isDay ? *isDay != 0 : true;
    return report;
}

QString dayLabel(const QString& date)
{
    static const QRegularExpression wholeNumber(QStringLiteral("^[+-]?[0-9]+$"));
    QList<qint64> numbers;
    // Pieces that are no whole numbers are dropped, and exactly three must remain:
    // "2025-03-14T00:00" leaves two and comes back unchanged. toLongLong() alone would accept
    // spaces around the digits, which the pattern refuses.
    for (const QString& piece : date.split(u'-', Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 n = piece.toLongLong(&ok);
        if (ok && wholeNumber.match(piece).hasMatch())
            numbers.append(n);
    }
    if (numbers.size() != 3)
        return date;
    // QDate takes ints; without this check a huge number could be narrowed into a different, valid
    // date.
    const auto fits = [](qint64 n) { return n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max(); };
    if (!fits(numbers[0]) || !fits(numbers[1]) || !fits(numbers[2]))
        return date;
    const QDate day { int(numbers[0]), int(numbers[1]), int(numbers[2]) };
    // Three numbers needn't make a date: 2025-02-30 ends here.
    if (!day.isValid())
        return date;
    // A calendar date has the same weekday everywhere; QDate counts Monday as 1, the table Sunday.
    static const char* const names[] = { "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat" };
    // Sunday is 7, and 7 % 7 picks entry 0; Friday stays 5.
    return QString::fromLatin1(names[day.dayOfWeek() % 7]);
}

// Only codes 0 to 2 have separate day and night symbols; the others ignore isDay. A code not
// listed still gets a text and a symbol, so callers need no check of their own.
WeatherDescription describe(int code, bool isDay)
{
    switch (code) {
    case 0:
        return { "Clear sky", isDay ? "sun.max.fill" : "moon.stars.fill" };
    case 1:
        return { "Mainly clear", isDay ? "sun.min.fill" : "moon.fill" };
    case 2:
        return { "Partly cloudy", isDay ? "cloud.sun.fill" : "cloud.moon.fill" };
    case 3:
        return { "Overcast", "cloud.fill" };
    case 45:
    case 48:
        return { "Fog", "cloud.fog.fill" };
    case 51:
    case 53:
    case 55:
        return { "Drizzle", "cloud.drizzle.fill" };
    case 56:
    case 57:
        return { "Freezing drizzle", "cloud.sleet.fill" };
    case 61:
    case 63:
    case 65:
        return { "Rain", "cloud.rain.fill" };
    case 66:
    case 67:
        return { "Freezing rain", "cloud.sleet.fill" };
    case 71:
    case 73:
    case 75:
        return { "Snow", "cloud.snow.fill" };
    case 77:
        return { "Snow grains", "cloud.snow.fill" };
    case 80:
    case 81:
    case 82:
        return { "Rain showers", "cloud.heavyrain.fill" };
    case 85:
    case 86:
        return { "Snow showers", "cloud.snow.fill" };
    case 95:
        return { "Thunderstorm", "cloud.bolt.rain.fill" };
    case 96:
    case 99:
        return { "Thunderstorm with hail", "cloud.bolt.rain.fill" };
    default:
        return { "Unknown", "cloud.fill" };
    }
}

QString temperatureText(double celsius, bool imperial)
{
    // Converted first, rounded last: 21.4 °C is 70.52 °F and shows 71°, while rounding to 21 first
    // would give 70°.
    return rounded(imperial ? celsius * 9.0 / 5.0 + 32.0 : celsius) + QChar(0x00B0);
}

QString windText(double kmh, bool imperial)
{
    return imperial ? rounded(kmh * 0.621371) + QStringLiteral(" mph") : rounded(kmh) + QStringLiteral(" km/h");
}

QString rainText(double mm, bool imperial)
{
    // QString::asprintf writes a point whatever the locale.
    if (imperial)
        return QString::asprintf("%.2f in", mm / 25.4);
    // Only an exact zero loses its decimal; 0.04 mm shows "0.0 mm". In inches zero is "0.00 in".
    if (mm == 0)
        return QStringLiteral("0 mm");
    return QString::asprintf("%.1f mm", mm);
}

} // namespace WeatherLogic

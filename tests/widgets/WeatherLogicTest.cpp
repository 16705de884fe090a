/*
 * Checks the functions behind the weather widget: turning a forecast reply into a report, naming
 * days and weather codes, formatting readings and building the request address. Literal JSON goes
 * through json() into WeatherLogic::parse, and the report is compared whole or field by field. The
 * other tests feed a table of inputs straight to their function. The one piece of shared state is
 * the process's locale, which the text test changes and sets back.
 */
#include "widgets/WeatherLogic.h"

#include <QJsonDocument>
#include <QLocale>
#include <clocale>
#include <functional>
#include <string>
#include <gtest/gtest.h>

namespace {

// Text that doesn't parse becomes an empty object, not an error, so a typo in a test body looks
// like a reply without a current block.
QJsonObject json(const char* text)
{
    return QJsonDocument::fromJson(text).object();
}

// A whole reply as the service sends it, trimmed to three hours and two days.
const char* kFull = R"({
  "current": {"temperature_2m": 21.4, "apparent_temperature": 20.1, "relative_humidity_2m": 64,
              "wind_speed_10m": 14.2, "precipitation": 0.3, "weather_code": 2, "is_day": 1},
  "hourly": {"time": ["2025-03-14T15:00", "2025-03-14T16:00", "2025-03-14T17:00"],
             "temperature_2m": [21.4, 20.9, 19.5], "weather_code": [2, 3, 61],
             "precipitation_probability": [0, 35.7, 80]},
  "daily": {"time": ["2025-03-14", "2025-03-15"], "temperature_2m_max": [22.0, 18.5],
            "temperature_2m_min": [11.0, 9.5], "weather_code": [2, 61], "precipitation_probability_max": [10, 90]}
})";

} // namespace

TEST(WeatherLogicTest, ParsesAFullReply)
{
    const auto report = WeatherLogic::parse(json(kFull));
    ASSERT_TRUE(report.has_value());
    // The fields are filled by position, so order matters. A day takes its low before its high,
    // the reverse of the reply above: 11.0, then 22.0. The chance of 35.7 is cut to 35, and the
    // hour is cut out of its time, "2025-03-14T15:00" giving "15".
    const WeatherReport expected { 21.4, 20.1, 64, 14.2, 0.3, 2, true,
        { { "15", 21.4, 2, 0 }, { "16", 20.9, 3, 35 }, { "17", 19.5, 61, 80 } },
        { { "Today", 11.0, 22.0, 2, 10 }, { "Sat", 9.5, 18.5, 61, 90 } } };
    EXPECT_EQ(*report, expected);
}

TEST(WeatherLogicTest, PartialAndDamagedRepliesDegradeInsteadOfFailing)
{
    struct Case {
        const char* name;
        const char* body;
        // The lambda returns nothing, as the ASSERT macros require. A failed ASSERT leaves that
        // row's check, and the loop goes on with the next row.
        std::function<void(const WeatherReport&)> check;
    };
    const Case cases[] = {
        { "current only", R"({"current":{"temperature_2m":5,"weather_code":3}})",
            [](const WeatherReport& r) {
                EXPECT_TRUE(r.hourly.isEmpty());
                EXPECT_TRUE(r.daily.isEmpty());
                // An absent felt temperature takes the measured one, 5 here, while the explicit
                // null in the next case reads 0. The fallback depends on the key being there, not
                // on its value being usable.
                EXPECT_EQ(r.feelsLike, 5);
                // Without is_day the report counts as day.
                EXPECT_TRUE(r.isDay);
                EXPECT_EQ(r.humidity, 0);
                EXPECT_EQ(r.windKmh, 0);
            } },
        { "felt temperature null reads 0, humidity null reads 0",
            R"({"current":{"temperature_2m":5,"weather_code":3,"apparent_temperature":null,"relative_humidity_2m":null}})",
            [](const WeatherReport& r) {
                EXPECT_EQ(r.feelsLike, 0);
                EXPECT_EQ(r.humidity, 0);
            } },
        { "is_day 0 is night, booleans count as numbers, fractions truncate",
            R"({"current":{"temperature_2m":true,"weather_code":61.9,"is_day":0,"relative_humidity_2m":63.8}})",
            [](const WeatherReport& r) {
                EXPECT_FALSE(r.isDay);
                EXPECT_EQ(r.temp, 1);
                // Cut, not rounded: 62 would be a different weather code.
                EXPECT_EQ(r.code, 61);
                EXPECT_EQ(r.humidity, 63);
            } },
        { "out-of-range integers read as 0",
            R"({"current":{"temperature_2m":1,"weather_code":1e300,"relative_humidity_2m":-1e20},
                "hourly":{"time":["T01:00"],"temperature_2m":[1],"weather_code":[1],"precipitation_probability":[1e99]}})",
            [](const WeatherReport& r) {
                // 1e300 and -1e20 don't fit an int, and converting such a double directly is
                // undefined in C++. The result is 0, not the nearest limit.
                EXPECT_EQ(r.code, 0);
                EXPECT_EQ(r.humidity, 0);
                ASSERT_EQ(r.hourly.size(), 1);
                EXPECT_EQ(r.hourly[0].rainChance, 0);
            } },
        { "short arrays, null entries and odd hour texts",
            R"({"current":{"temperature_2m":1,"weather_code":1},
                "hourly":{"time":["2025-03-14T00:00","14:30","garbage","x","y"],"temperature_2m":[1,2,null,4],
                          "weather_code":[0,1,2,"3"]}})",
            [](const WeatherReport& r) {
                // Five times come in and two hours remain. The third has a null temperature, the
                // fourth a code given as the text "3", and the fifth no temperature at all. A
                // missing chance of rain doesn't drop an hour but reads 0.
                const QList<HourPoint> expected { { "00", 1, 0, 0 }, { "14", 2, 1, 0 } };
                EXPECT_EQ(r.hourly, expected);
            } },
        { "hour texts without pieces stay whole",
            R"({"current":{"temperature_2m":1,"weather_code":1},
                "hourly":{"time":["garbage","TT",":"],"temperature_2m":[1,2,3],"weather_code":[0,0,0]}})",
            [](const WeatherReport& r) {
                ASSERT_EQ(r.hourly.size(), 3);
                EXPECT_EQ(r.hourly[0].hour, "garbage");
                // A separator with nothing around it yields no hour, so the text is kept as it
                // came instead of turning empty.
                EXPECT_EQ(r.hourly[1].hour, "TT");
                EXPECT_EQ(r.hourly[2].hour, ":");
            } },
        { "a time that is no string empties the block",
            R"({"current":{"temperature_2m":1,"weather_code":1},
                "hourly":{"time":["T01:00",5],"temperature_2m":[1,2],"weather_code":[0,0]}})",
            [](const WeatherReport& r) { EXPECT_TRUE(r.hourly.isEmpty()); } },
        { "skipped first day leaves no Today",
            R"({"current":{"temperature_2m":1,"weather_code":1},
                "daily":{"time":["2025-03-14","2025-03-15","2025-3-x"],"temperature_2m_max":[null,2,3],
                         "temperature_2m_min":[0,1,2],"weather_code":[0,0,0]}})",
            [](const WeatherReport& r) {
                // "Today" belongs to the reply's first entry, not to the first one kept. The null
                // maximum drops 2025-03-14, and the day after stays "Sat" instead of moving up.
                const QList<DayPoint> expected { { "Sat", 1, 2, 0, 0 }, { "2025-3-x", 2, 3, 0, 0 } };
                EXPECT_EQ(r.daily, expected);
            } },
        { "daily block of the wrong kind", R"({"current":{"temperature_2m":1,"weather_code":1},"daily":[1]})",
            [](const WeatherReport& r) { EXPECT_TRUE(r.daily.isEmpty()); } },
    };
    for (const Case& c : cases) {
        // Adds the row's name to failures raised inside its lambda.
        SCOPED_TRACE(c.name);
        const auto report = WeatherLogic::parse(json(c.body));
        ASSERT_TRUE(report.has_value());
        c.check(*report);
    }
}

// These two numbers are the least a report needs. A block of the wrong kind, a missing key, a null
// and a number written as text are treated alike: there is no report.
TEST(WeatherLogicTest, NoReportWithoutCurrentTemperatureAndCode)
{
    for (const char* body : {
             R"({})",
             R"({"current":[1]})",
             R"({"current":{"weather_code":1}})",
             R"({"current":{"temperature_2m":1,"weather_code":null}})",
             R"({"current":{"temperature_2m":"20","weather_code":1}})",
         }) {
        EXPECT_FALSE(WeatherLogic::parse(json(body)).has_value()) << body;
    }
}

TEST(WeatherLogicTest, DayLabels)
{
    // 2025-02-30 has the right shape but is no calendar day, so it comes back unchanged, like text
    // that is no date. 2024-02-29 is a real leap day and gets its weekday.
    const std::pair<const char*, const char*> cases[] = {
        { "2025-03-14", "Fri" },
        { "2025-03-16", "Sun" },
        { "2025-03-15", "Sat" },
        { "2024-02-29", "Thu" },
        { "2025-3-x", "2025-3-x" },
        { "2025-02-30", "2025-02-30" },
        { "Mar 14", "Mar 14" },
        { "", "" },
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(WeatherLogic::dayLabel(in), out) << in;
}

TEST(WeatherLogicTest, Descriptions)
{
    struct Case {
        int code;
        bool isDay;
        WeatherDescription expected;
    };
    // Night changes the symbol and not the words: code 0 is "Clear sky" both times, with a sun or
    // a moon. Unknown codes such as 4 and -1 still get a text and a plain cloud.
    const Case cases[] = {
        { 0, true, { "Clear sky", "sun.max.fill" } },
        { 0, false, { "Clear sky", "moon.stars.fill" } },
        { 1, false, { "Mainly clear", "moon.fill" } },
        { 2, false, { "Partly cloudy", "cloud.moon.fill" } },
        { 3, false, { "Overcast", "cloud.fill" } },
        { 45, false, { "Fog", "cloud.fog.fill" } },
        { 57, true, { "Freezing drizzle", "cloud.sleet.fill" } },
        { 65, true, { "Rain", "cloud.rain.fill" } },
        { 77, true, { "Snow grains", "cloud.snow.fill" } },
        { 82, true, { "Rain showers", "cloud.heavyrain.fill" } },
        { 99, false, { "Thunderstorm with hail", "cloud.bolt.rain.fill" } },
        { 4, true, { "Unknown", "cloud.fill" } },
        { -1, true, { "Unknown", "cloud.fill" } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(WeatherLogic::describe(c.code, c.isDay), c.expected) << c.code;
}

// The texts never take the decimal comma of a German locale.
TEST(WeatherLogicTest, TextsInBothUnitsUnderTwoLocales)
{
    struct Case {
        const char* name;
        QString text;
        QString expected;
    };
    for (const char* locale : { "en_US", "de_DE" }) {
        SCOPED_TRACE(locale);
        // Qt's formatting follows the default QLocale and the C library's follows setlocale, so
        // both are switched.
        QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
        std::setlocale(LC_ALL, (std::string(locale) + ".UTF-8").c_str());
        // Filled inside the loop because the texts are made at this point, under the current
        // locale. 21.5 °C is 70.7 °F and shows 71; 10 km/h is 6.2 mph and shows 6. No rain gives
        // "0 mm" and a trace of 0.04 gives "0.0 mm", which keeps the two apart.
        const Case cases[] = {
            { "metric round up", WeatherLogic::temperatureText(21.5, false), "22°" },
            { "no negative zero", WeatherLogic::temperatureText(-0.4, false), "0°" },
            { "halves away from zero", WeatherLogic::temperatureText(-2.5, false), "-3°" },
            { "fahrenheit", WeatherLogic::temperatureText(21.5, true), "71°" },
            { "mph", WeatherLogic::windText(10, true), "6 mph" },
            { "km/h", WeatherLogic::windText(12.5, false), "13 km/h" },
            { "dry", WeatherLogic::rainText(0, false), "0 mm" },
            { "a trace", WeatherLogic::rainText(0.04, false), "0.0 mm" },
            { "mm", WeatherLogic::rainText(1.26, false), "1.3 mm" },
            { "dry inches", WeatherLogic::rainText(0, true), "0.00 in" },
            { "inches", WeatherLogic::rainText(2.54, true), "0.10 in" },
            { "huge stays printable", WeatherLogic::temperatureText(1e300, false), "–°" },
        };
        for (const Case& c : cases)
            EXPECT_EQ(c.text, c.expected) << c.name;
    }
    // Both settings are process-wide and would reach later tests. The loop uses EXPECT, which
    // carries on after a mismatch, so these lines still run.
    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_ALL, "C");
}

TEST(WeatherLogicTest, RequestUrl)
{
    const auto url = WeatherLogic::url(52.52, 13.405, QUrl("https://api.open-meteo.com"));
    ASSERT_TRUE(url.has_value());
    // The names asked for are the keys that parse reads, so the request and the parser have to
    // change together.
    EXPECT_EQ(url->toString(),
        "https://api.open-meteo.com/v1/forecast?latitude=52.52&longitude=13.405"
        "&current=temperature_2m,apparent_temperature,relative_humidity_2m,wind_speed_10m,precipitation,weather_code,is_day"
        "&hourly=temperature_2m,weather_code,precipitation_probability"
        "&daily=weather_code,temperature_2m_max,temperature_2m_min,precipitation_probability_max"
        "&forecast_hours=12&forecast_days=7&timezone=auto");

    // The text must read back as the same double, so 0.1 + 0.2 keeps its 17 digits, yet it has no
    // exponent: 1e-7 becomes 0.0000001. Whole numbers keep one decimal.
    const std::pair<double, const char*> coordinates[] = {
        { 10.0, "10.0" }, { -0.1278, "-0.1278" }, { 0.1 + 0.2, "0.30000000000000004" }, { 1e-7, "0.0000001" }, { -180, "-180.0" },
    };
    for (const auto& [value, text] : coordinates)
        EXPECT_EQ(WeatherLogic::coordinateText(value), text);
}

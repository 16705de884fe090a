#include "business/GAReports.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

QJsonObject json(const char* text)
{
    return QJsonDocument::fromJson(text).object();
}

} // namespace

TEST(GAReportsTest, PropertyID)
{
    const std::pair<QString, std::optional<QString>> cases[] = {
        { "  properties/123456789\n", "123456789" },
        { "123456789", "123456789" },
        { "properties/properties/42", "42" },
        { "12properties/34", "1234" },
        { "G-ABC123", std::nullopt },
        { "", std::nullopt },
        { "properties/", std::nullopt },
        { "12 34", std::nullopt },
        { "12/34", std::nullopt },
        // Other numerals would change the request path.
        { QString::fromUtf8("١٢٣"), std::nullopt },
        { QString::fromUtf8("１２３"), std::nullopt },
    };
    for (const auto& [text, id] : cases) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(GAReports::propertyID(text), id);
    }
}

TEST(GAReportsTest, Addresses)
{
    EXPECT_EQ(GAReports::reportURL("123").toString(),
        "https://analyticsdata.googleapis.com/v1beta/properties/123:runReport");
    EXPECT_EQ(GAReports::realtimeURL("123").toString(),
        "https://analyticsdata.googleapis.com/v1beta/properties/123:runRealtimeReport");
    EXPECT_EQ(GAReports::reportURL("123", QUrl("http://127.0.0.1:8080")).toString(),
        "http://127.0.0.1:8080/v1beta/properties/123:runReport");
}

TEST(GAReportsTest, Bodies)
{
    const std::pair<QJsonObject, const char*> cases[] = {
        { GAReports::realtimeBody(), R"j({"metrics":[{"name":"activeUsers"}]})j" },
        { GAReports::overviewBody(7), R"j({"dateRanges":[{"startDate":"7daysAgo","endDate":"today"}],
            "metrics":[{"name":"activeUsers"},{"name":"screenPageViews"},{"name":"bounceRate"},
                {"name":"averageSessionDuration"}]})j" },
        { GAReports::breakdownBody("pagePath", "screenPageViews", 30, 4),
            R"j({"dateRanges":[{"startDate":"30daysAgo","endDate":"today"}],
            "dimensions":[{"name":"pagePath"}],"metrics":[{"name":"screenPageViews"}],
            "orderBys":[{"metric":{"metricName":"screenPageViews"},"desc":true}],"limit":"4"})j" },
        { GAReports::breakdownBody("sessionSource", "sessions", 7, 4),
            R"j({"dateRanges":[{"startDate":"7daysAgo","endDate":"today"}],
            "dimensions":[{"name":"sessionSource"}],"metrics":[{"name":"sessions"}],
            "orderBys":[{"metric":{"metricName":"sessions"},"desc":true}],"limit":"4"})j" },
    };
    for (const auto& [body, expected] : cases) {
        SCOPED_TRACE(expected);
        EXPECT_EQ(body, json(expected));
    }
}

TEST(GAReportsTest, ReadsOverviews)
{
    struct Case {
        const char* name;
        std::optional<QJsonObject> reply;
        AnalyticsOverview overview;
    };
    const Case cases[] = {
        { "four values",
            json(R"j({"rows":[{"metricValues":[{"value":"120"},{"value":"340.0"},{"value":"0.4567"},{"value":"75.5"}]},
                {"metricValues":[{"value":"1"},{"value":"1"},{"value":"1"},{"value":"1"}]}]})j"),
            { 120, 340, 45.67, 75.5 } },
        { "three values",
            json(R"j({"rows":[{"metricValues":[{"value":"120"},{"value":"340"},{"value":"0.5"}]}]})j"),
            { 120, 340, 50.0, std::nullopt } },
        { "fractions cut toward zero",
            json(R"j({"rows":[{"metricValues":[{"value":"12.9"},{"value":"-3.7"}]}]})j"), { 12, -3, {}, {} } },
        { "unreadable values",
            json(R"j({"rows":[{"metricValues":[{"value":" 1"},{"value":"x"},{"value":""},{"value":"inf"}]}]})j"),
            { 0, 0, std::nullopt, std::nullopt } },
        { "value not text", json(R"j({"rows":[{"metricValues":[{"value":120},{}]}]})j"), { 0, 0, {}, {} } },
        { "too large to count", json(R"j({"rows":[{"metricValues":[{"value":"1e300"},{"value":"5"}]}]})j"),
            { 0, 5, {}, {} } },
        { "no rows", json(R"j({"rowCount":0})j"), {} },
        { "rows not objects", json(R"j({"rows":[1,2]})j"), {} },
        { "nothing", std::nullopt, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AnalyticsOverview got = GAReports::parseOverview(c.reply);
        EXPECT_EQ(got.visitors, c.overview.visitors);
        EXPECT_EQ(got.pageviews, c.overview.pageviews);
        ASSERT_EQ(got.bounce.has_value(), c.overview.bounce.has_value());
        if (got.bounce) {
            EXPECT_DOUBLE_EQ(*got.bounce, *c.overview.bounce);
        }
        EXPECT_EQ(got.avg, c.overview.avg);
    }
}

TEST(GAReportsTest, ReadsBreakdowns)
{
    struct Case {
        const char* name;
        std::optional<QJsonObject> reply;
        QString fallback;
        AnalyticsBreakdown rows;
    };
    const Case cases[] = {
        { "rows in reply order",
            json(R"j({"rows":[{"dimensionValues":[{"value":"/pricing"}],"metricValues":[{"value":"12"}]},
                {"dimensionValues":[{"value":"(not set)"}],"metricValues":[{"value":"30"}]},
                {"metricValues":[{"value":"7"}]},
                {"dimensionValues":[{"value":""}],"metricValues":[{"value":"12.5"}]},
                {"dimensionValues":[{"value":"/a"}]},
                {"dimensionValues":[{"value":"/b"}],"metricValues":[{"value":"+3"}]}]})j"),
            "/", { { "/pricing", 12 }, { "/", 30 }, { "/", 7 }, { "/", 0 }, { "/a", 0 }, { "/b", 3 } } },
        { "sources", json(R"j({"rows":[{"dimensionValues":[{"value":"(not set)"}],"metricValues":[{"value":"4"}]}]})j"),
            "Direct", { { "Direct", 4 } } },
        { "markup stays text", json(R"j({"rows":[{"dimensionValues":[{"value":"<b>x</b>"}],"metricValues":[{"value":"1"}]}]})j"),
            "/", { { "<b>x</b>", 1 } } },
        { "error reply", json(R"j({"error":{"code":403}})j"), "/", {} },
        { "nothing", std::nullopt, "/", {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GAReports::parseBreakdown(c.reply, c.fallback), c.rows);
    }
}

TEST(GAReportsTest, ReadsRealtime)
{
    const std::pair<std::optional<QJsonObject>, qint64> cases[] = {
        { json(R"j({"rows":[{"metricValues":[{"value":"17"}]},{"metricValues":[{"value":"3"}]}]})j"), 17 },
        { json(R"j({"rows":[{"metricValues":[{"value":"-2"}]}]})j"), -2 },
        { json(R"j({"rows":[{"metricValues":[{"value":"1.5"}]}]})j"), 0 },
        { json(R"j({"rows":[{"metricValues":[{"value":"+-2"}]}]})j"), 0 },
        { json(R"j({"rows":[]})j"), 0 },
        { json(R"j({"kind":"analyticsData#runRealtimeReport"})j"), 0 },
        { std::nullopt, 0 },
    };
    for (const auto& [reply, live] : cases)
        EXPECT_EQ(GAReports::parseRealtime(reply), live);
}

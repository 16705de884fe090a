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

namespace {

// The report's own fields tell a report with no data (no "rows") from a reply that is no report
// of the metrics asked for.
QJsonObject overview(const char* rest)
{
    const QByteArray headers = R"j("metricHeaders":[{"name":"activeUsers"},{"name":"screenPageViews"},
        {"name":"bounceRate"},{"name":"averageSessionDuration"}])j";
    return QJsonDocument::fromJson("{" + headers + (*rest ? "," : "") + rest + "}").object();
}

QJsonObject ofMetric(const char* metric, const char* rest)
{
    return QJsonDocument::fromJson(QByteArray(R"({"metricHeaders":[{"name":")") + metric + R"(","type":"TYPE_INTEGER"}])"
        + (*rest ? "," : "") + rest + "}")
        .object();
}

} // namespace

TEST(GAReportsTest, ReadsOverviews)
{
    struct Case {
        const char* name;
        std::optional<QJsonObject> reply;
        std::optional<AnalyticsOverview> overview;
    };
    const Case cases[] = {
        { "four values",
            overview(R"j("rows":[{"metricValues":[{"value":"120"},{"value":"340.0"},{"value":"0.4567"},{"value":"75.5"}]},
                {"metricValues":[{"value":"1"},{"value":"1"},{"value":"1"},{"value":"1"}]}])j"),
            AnalyticsOverview { 120, 340, 45.67, 75.5 } },
        { "three values", overview(R"j("rows":[{"metricValues":[{"value":"120"},{"value":"340"},{"value":"0.5"}]}])j"),
            AnalyticsOverview { 120, 340, 50.0, std::nullopt } },
        { "fractions cut toward zero", overview(R"j("rows":[{"metricValues":[{"value":"12.9"},{"value":"-3.7"}]}])j"),
            AnalyticsOverview { 12, -3, {}, {} } },
        { "unreadable extras", overview(R"j("rows":[{"metricValues":[{"value":"1"},{"value":"2"},{"value":""},{"value":"inf"}]}])j"),
            AnalyticsOverview { 1, 2, std::nullopt, std::nullopt } },
        { "no data", overview(R"j("rowCount":0)j"), AnalyticsOverview { 0, 0, std::nullopt, std::nullopt } },
        // Counts that do not read are no counts.
        { "unreadable counts", overview(R"j("rows":[{"metricValues":[{"value":" 1"},{"value":"x"}]}])j"), std::nullopt },
        { "value not text", overview(R"j("rows":[{"metricValues":[{"value":120},{}]}])j"), std::nullopt },
        { "too large to count", overview(R"j("rows":[{"metricValues":[{"value":"1e300"},{"value":"5"}]}])j"), std::nullopt },
        { "rows not objects", overview(R"j("rows":[1,2])j"), std::nullopt },
        { "rows without a report", json(R"j({"rows":[{"metricValues":[{"value":"1"},{"value":"1"}]}]})j"), std::nullopt },
        { "a report of other metrics", ofMetric("sessions", R"j("rows":[{"metricValues":[{"value":"1"}]}])j"), std::nullopt },
        { "an error", json(R"j({"error":{"code":403,"message":"denied"}})j"), std::nullopt },
        { "nothing", std::nullopt, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = GAReports::parseOverview(c.reply);
        ASSERT_EQ(got.has_value(), c.overview.has_value());
        if (!got)
            continue;
        EXPECT_EQ(got->visitors, c.overview->visitors);
        EXPECT_EQ(got->pageviews, c.overview->pageviews);
        ASSERT_EQ(got->bounce.has_value(), c.overview->bounce.has_value());
        if (got->bounce) {
            EXPECT_DOUBLE_EQ(*got->bounce, *c.overview->bounce);
        }
        EXPECT_EQ(got->avg, c.overview->avg);
    }
}

TEST(GAReportsTest, ReadsBreakdowns)
{
    struct Case {
        const char* name;
        std::optional<QJsonObject> reply;
        QString fallback;
        std::optional<AnalyticsBreakdown> rows;
    };
    const Case cases[] = {
        { "rows in reply order",
            ofMetric("screenPageViews", R"j("rows":[{"dimensionValues":[{"value":"/pricing"}],"metricValues":[{"value":"12"}]},
                {"dimensionValues":[{"value":"(not set)"}],"metricValues":[{"value":"30"}]},
                {"metricValues":[{"value":"7"}]},
                {"dimensionValues":[{"value":""}],"metricValues":[{"value":"0"}]},
                {"dimensionValues":[{"value":"/b"}],"metricValues":[{"value":"+3"}]}])j"),
            "/", AnalyticsBreakdown { { "/pricing", 12 }, { "/", 30 }, { "/", 7 }, { "/", 0 }, { "/b", 3 } } },
        { "markup stays text",
            ofMetric("screenPageViews", R"j("rows":[{"dimensionValues":[{"value":"<b>x</b>"}],"metricValues":[{"value":"1"}]}])j"),
            "/", AnalyticsBreakdown { { "<b>x</b>", 1 } } },
        { "no data", ofMetric("screenPageViews", ""), "/", AnalyticsBreakdown() },
        { "a count that is no whole number",
            ofMetric("screenPageViews", R"j("rows":[{"dimensionValues":[{"value":"/"}],"metricValues":[{"value":"12.5"}]}])j"), "/",
            std::nullopt },
        { "a row without its count", ofMetric("screenPageViews", R"j("rows":[{"dimensionValues":[{"value":"/a"}]}])j"), "/",
            std::nullopt },
        { "another metric's report", ofMetric("sessions", ""), "/", std::nullopt },
        { "error reply", json(R"j({"error":{"code":403}})j"), "/", std::nullopt },
        { "nothing", std::nullopt, "/", std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GAReports::parseBreakdown(c.reply, "screenPageViews", c.fallback), c.rows);
    }
    EXPECT_EQ(GAReports::parseBreakdown(ofMetric("sessions", R"j("rows":[{"dimensionValues":[{"value":"(not set)"}],
        "metricValues":[{"value":"4"}]}])j"), "sessions", "Direct"),
        (AnalyticsBreakdown { { "Direct", 4 } }));
}

TEST(GAReportsTest, ReadsRealtime)
{
    const std::pair<std::optional<QJsonObject>, std::optional<qint64>> cases[] = {
        { ofMetric("activeUsers", R"j("rows":[{"metricValues":[{"value":"17"}]},{"metricValues":[{"value":"3"}]}])j"), 17 },
        { ofMetric("activeUsers", R"j("rows":[{"metricValues":[{"value":"-2"}]}])j"), -2 },
        { ofMetric("activeUsers", ""), 0 },
        { ofMetric("activeUsers", R"j("rows":[])j"), 0 },
        { ofMetric("activeUsers", R"j("rows":[{"metricValues":[{"value":"1.5"}]}])j"), std::nullopt },
        { ofMetric("activeUsers", R"j("rows":[{"metricValues":[{"value":"+-2"}]}])j"), std::nullopt },
        { json(R"j({"rows":[{"metricValues":[{"value":"17"}]}]})j"), std::nullopt },
        { json(R"j({"kind":"analyticsData#runRealtimeReport"})j"), std::nullopt },
        { std::nullopt, std::nullopt },
    };
    for (const auto& [reply, live] : cases)
        EXPECT_EQ(GAReports::parseRealtime(reply), live);
}

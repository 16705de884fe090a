#include "AnalyticsPrinting.h"
#include "business/AnalyticsParser.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

std::optional<QJsonObject> json(const char* text)
{
    return QJsonDocument::fromJson(text).object();
}

} // namespace

TEST(AnalyticsParserTest, Realtime)
{
    const std::pair<std::optional<QJsonObject>, std::optional<qint64>> cases[] = {
        { json(R"({"data":{"visitors":5}})"), 5 },
        { json(R"({"data":[{"visitors":5},{"visitors":9}]})"), 5 },
        { json(R"({"data":[{"visitors":5.9}]})"), 5 },
        { json(R"({"data":[{"visitors":true}]})"), 1 },
        { json(R"({"data":[{"visitors":"5"}]})"), std::nullopt },
        { json(R"({"data":[{"visitors":null}]})"), std::nullopt },
        { json(R"({"data":[{"visitors":1e300}]})"), std::nullopt },
        { json(R"({"data":[]})"), std::nullopt },
        { json(R"({"data":[{"visitors":5}, 3]})"), std::nullopt },
        { json(R"({"visitors":5})"), std::nullopt },
        { std::nullopt, std::nullopt },
    };
    for (const auto& [reply, live] : cases)
        EXPECT_EQ(AnalyticsParser::realtime(reply), live);
}

TEST(AnalyticsParserTest, Overview)
{
    const std::pair<std::optional<QJsonObject>, AnalyticsOverview> cases[] = {
        { json(R"({"data":[{"visitors":10,"pageviews":25,"bounce_rate":41.6,"avg_session_duration":95}]})"),
            { 10, 25, 41.6, 95.0 } },
        { json(R"({"data":{"visitors":10,"pageviews":25,"avg_session_duration":95}})"), { 10, 25, std::nullopt, 95.0 } },
        { json(R"({"data":[{"visitors":"10","bounce_rate":"41"}]})"), { 0, 0, std::nullopt, std::nullopt } },
        { json(R"({"data":[]})"), {} },
        { std::nullopt, {} },
    };
    for (const auto& [reply, overview] : cases)
        EXPECT_EQ(AnalyticsParser::overview(reply), overview);
}

TEST(AnalyticsParserTest, Breakdown)
{
    const auto reply = json(R"({"data":[{"path":"/pricing","visitors":12},{"path":"","visitors":3},
        {"visitors":2},{"path":7,"visitors":1},{"path":"/blog"},{"path":"/pricing","visitors":4}]})");
    EXPECT_EQ(AnalyticsParser::breakdown(reply, "path", "/"),
        (AnalyticsBreakdown { { "/pricing", 12 }, { "/", 3 }, { "/", 2 }, { "/", 1 }, { "/blog", 0 }, { "/pricing", 4 } }));
    EXPECT_EQ(AnalyticsParser::breakdown(json(R"({"data":[{"visitors":6},{"referrer":"news.example","visitors":2}]})"),
                  "referrer", "Direct"),
        (AnalyticsBreakdown { { "Direct", 6 }, { "news.example", 2 } }));
    EXPECT_EQ(AnalyticsParser::breakdown(std::nullopt, "path", "/"), AnalyticsBreakdown());
}

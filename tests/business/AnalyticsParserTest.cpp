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

// Whatever does not hold a count is no count, never zero.
TEST(AnalyticsParserTest, Realtime)
{
    const std::pair<std::optional<QJsonObject>, std::optional<qint64>> cases[] = {
        { json(R"({"data":{"visitors":5}})"), 5 },
        { json(R"({"status":"success","data":[{"visitors":5},{"visitors":9}]})"), 5 },
        { json(R"({"data":[{"visitors":5.9}]})"), 5 },
        { json(R"({"data":[{"visitors":true}]})"), 1 },
        { json(R"({"data":[{"visitors":0}]})"), 0 },
        { json(R"({"data":[{"visitors":"5"}]})"), std::nullopt },
        { json(R"({"data":[{"visitors":null}]})"), std::nullopt },
        { json(R"({"data":[{"visitors":1e300}]})"), std::nullopt },
        { json(R"({"data":[]})"), std::nullopt },
        { json(R"({"data":[{"visitors":5}, 3]})"), std::nullopt },
        { json(R"({"visitors":5})"), std::nullopt },
        { json(R"({"status":"error","data":[{"visitors":5}]})"), std::nullopt },
        { std::nullopt, std::nullopt },
    };
    for (const auto& [reply, live] : cases)
        EXPECT_EQ(AnalyticsParser::realtime(reply), live);
}

TEST(AnalyticsParserTest, Overview)
{
    const std::pair<std::optional<QJsonObject>, std::optional<AnalyticsOverview>> cases[] = {
        { json(R"({"data":[{"visitors":10,"pageviews":25,"bounce_rate":41.6,"avg_session_duration":95}]})"),
            AnalyticsOverview { 10, 25, 41.6, 95.0 } },
        { json(R"({"data":{"visitors":10,"pageviews":25,"avg_session_duration":95}})"),
            AnalyticsOverview { 10, 25, std::nullopt, 95.0 } },
        { json(R"({"data":[{"visitors":0,"pageviews":0}]})"), AnalyticsOverview { 0, 0, std::nullopt, std::nullopt } },
        { json(R"({"data":[{"visitors":"10","pageviews":25,"bounce_rate":"41"}]})"), std::nullopt },
        { json(R"({"data":[{"visitors":10}]})"), std::nullopt },
        { json(R"({"data":[]})"), std::nullopt },
        { json(R"({"status":"error","message":"something odd"})"), std::nullopt },
        { std::nullopt, std::nullopt },
    };
    for (const auto& [reply, overview] : cases)
        EXPECT_EQ(AnalyticsParser::overview(reply), overview);
}

TEST(AnalyticsParserTest, Breakdown)
{
    const auto reply = json(R"({"data":[{"path":"/pricing","visitors":12},{"path":"","visitors":3},
        {"visitors":2},{"path":7,"visitors":1},{"path":"/pricing","visitors":4}]})");
    EXPECT_EQ(AnalyticsParser::breakdown(reply, "path", "/"),
        (AnalyticsBreakdown { { "/pricing", 12 }, { "/", 3 }, { "/", 2 }, { "/", 1 }, { "/pricing", 4 } }));
    EXPECT_EQ(AnalyticsParser::breakdown(json(R"({"data":[{"visitors":6},{"referrer":"news.example","visitors":2}]})"),
                  "referrer", "Direct"),
        (AnalyticsBreakdown { { "Direct", 6 }, { "news.example", 2 } }));
    // No rows is an empty list; rows without their count, or no rows at all, are no answer.
    EXPECT_EQ(AnalyticsParser::breakdown(json(R"({"data":[]})"), "path", "/"), AnalyticsBreakdown());
    EXPECT_EQ(AnalyticsParser::breakdown(json(R"({"data":[{"path":"/blog"}]})"), "path", "/"), std::nullopt);
    EXPECT_EQ(AnalyticsParser::breakdown(json(R"({"status":"error"})"), "path", "/"), std::nullopt);
    EXPECT_EQ(AnalyticsParser::breakdown(std::nullopt, "path", "/"), std::nullopt);
}

TEST(AnalyticsParserTest, WhatAFailedReplySays)
{
    const std::pair<std::optional<QJsonObject>, QString> cases[] = {
        { json(R"({"status":"error","message":"something odd"})"), "DataFast: something odd" },
        { json(R"({"status":"error","message":"  two\n lines "})"), "DataFast: two lines" },
        { json(R"({"status":"error","message":""})"), "Unexpected response" },
        { json(R"({"status":"error","message":{"text":"x"}})"), "Unexpected response" },
        // A message beside a success is no failure of the service's own.
        { json(R"({"status":"success","message":"fine"})"), "Unexpected response" },
        { json(R"({"data":[]})"), "Unexpected response" },
        { std::nullopt, "Unexpected response" },
    };
    for (const auto& [reply, text] : cases)
        EXPECT_EQ(AnalyticsParser::failure(reply), text);
    const QString longMessage(500, u'x');
    EXPECT_EQ(AnalyticsParser::failure(QJsonObject { { "status", "error" }, { "message", longMessage } }).size(),
        QString("DataFast: ").size() + 160);
}

#include "ai_usage/CodexLogic.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace CodexLogic;

namespace {

QDateTime utc(int h, int m, int s = 0) { return QDateTime(QDate(2026, 3, 14), QTime(h, m, s), QTimeZone::utc()); }

QByteArray tokenCount(const QString& inner, const QString& timestamp = "2026-03-14T10:00:00.000Z")
{
    return QStringLiteral(R"({"timestamp":"%1","type":"event_msg","payload":{"type":"token_count",%2}})")
        .arg(timestamp, inner)
        .toUtf8();
}

TEST(CodexLogicTest, DatesAreStrict)
{
    EXPECT_EQ(date(QString("2026-03-14T10:00:00Z")), utc(10, 0));
    EXPECT_EQ(date(QString("2026-03-14T10:00:00.250Z")), utc(10, 0).addMSecs(250));
    EXPECT_EQ(date(QString("2026-03-14T12:00:00+02:00")), utc(10, 0));
    EXPECT_EQ(date(QString("2026-03-14 10:00:00Z")), std::nullopt);
    EXPECT_EQ(date(std::nullopt), std::nullopt);
}

TEST(CodexLogicTest, NumbersAreJsonNumbersOrDecimalText)
{
    EXPECT_EQ(number(QJsonValue(7)), 7.0);
    EXPECT_EQ(number(QJsonValue("12.40")), 12.4);
    EXPECT_EQ(number(QJsonValue("1e3")), 1000.0);
    for (const char* bad : { "", "12 ", "abc", "inf", "nan", "0x10", "1,5" })
        EXPECT_EQ(number(QJsonValue(bad)), std::nullopt) << bad;
    EXPECT_EQ(number(QJsonValue(true)), std::nullopt);
}

TEST(CodexLogicTest, Windows)
{
    const auto w = [](const char* json, std::optional<QDateTime> recorded = utc(10, 0)) {
        return window(QJsonDocument::fromJson(json).object(), recorded);
    };
    EXPECT_EQ(w(R"({"used_percent":"42.5","resets_at":"1773486000","window_minutes":299.9})"),
        (RateWindow { 42.5, 299, QDateTime::fromSecsSinceEpoch(1773486000, QTimeZone::utc()) }));
    EXPECT_EQ(w(R"({"used_percent":10,"resets_in_seconds":3600})"), (RateWindow { 10, std::nullopt, utc(11, 0) }));
    EXPECT_EQ(w(R"({"used_percent":10,"resets_in_seconds":3600})", std::nullopt), (RateWindow { 10, std::nullopt, std::nullopt }));
    EXPECT_EQ(w(R"({"resets_at":1})"), std::nullopt);
    // Numbers no integer or instant can hold are left out.
    EXPECT_EQ(w(R"({"used_percent":1,"window_minutes":1e300,"resets_at":1e300})"), (RateWindow { 1, std::nullopt, std::nullopt }));
    EXPECT_EQ(window(QJsonValue("x"), utc(10, 0)), std::nullopt);
}

TEST(CodexLogicTest, Snapshots)
{
    const QString limits = R"("rate_limits":{"primary":{"used_percent":20,"window_minutes":300},"plan_type":"pro","credits":%1})";
    struct Case {
        QByteArray line;
        std::optional<QString> plan;
        std::optional<QString> credits;
        bool some = true;
    };
    const Case cases[] {
        { tokenCount(limits.arg(R"({"unlimited":false,"balance":"12.40"})")), "Pro", "12.40" },
        { tokenCount(limits.arg(R"({"balance":7})")), "Pro", "7" },
        { tokenCount(limits.arg(R"({"balance":0.125})")), "Pro", "0.125" },
        { tokenCount(limits.arg(R"({"balance":null})")), "Pro", "0" },
        { tokenCount(limits.arg(R"({"unlimited":true,"balance":"5"})")), "Pro", "Unlimited" },
        { tokenCount(limits.arg("3")), "Pro", std::nullopt },
        // Plan and credits without windows and without info: no snapshot.
        { tokenCount(R"("rate_limits":{"plan_type":"pro","credits":{"balance":1}})"), std::nullopt, std::nullopt, false },
        // token_count mentioned inside another event.
        { R"({"timestamp":"2026-03-14T10:00:00Z","type":"event_msg","payload":{"type":"agent_message","message":"token_count","info":{"total_token_usage":{"total_tokens":5}}}})",
            std::nullopt, std::nullopt, false },
    };
    for (const Case& c : cases) {
        const auto s = snapshot(c.line);
        ASSERT_EQ(s.has_value(), c.some) << c.line.toStdString();
        if (s) {
            EXPECT_EQ(s->plan, c.plan);
            EXPECT_EQ(s->credits, c.credits) << c.line.toStdString();
            EXPECT_EQ(s->recorded, utc(10, 0));
        }
    }
    // A payload that is no object leaves the top level as the body; an empty plan is none.
    const auto flat = snapshot(R"({"timestamp":"2026-03-14T10:00:00Z","payload":3,"type":"token_count","info":{"total_token_usage":{"total_tokens":12}},"rate_limits":{"plan_type":""}})");
    ASSERT_TRUE(flat);
    EXPECT_EQ(flat->totalTokens, 12);
    EXPECT_EQ(flat->plan, std::nullopt);
}

TEST(CodexLogicTest, LatestMergesFieldByField)
{
    const QByteArray text = tokenCount(R"("rate_limits":{"primary":{"used_percent":10}})") + "\r\n"
        + tokenCount(R"("info":{"total_token_usage":{"total_tokens":500}})") + "\xe2\x80\xa8"
        + tokenCount(R"("rate_limits":{"primary":{"used_percent":30}})", "2026-03-14T10:05:00Z") + "\n{broken";
    const auto s = latest(text);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->primary->usedPercent, 30);
    EXPECT_EQ(s->totalTokens, 500);
    EXPECT_EQ(s->recorded, utc(10, 5));
    EXPECT_EQ(latest("no events\n"), std::nullopt);
    // Text read in parts: each part merges over what the parts before gave.
    const qsizetype cut = text.indexOf('\n') + 1;
    EXPECT_EQ(latest(text.mid(cut), latest(text.left(cut))), s);
}

QByteArray usage(const QString& timestamp, qint64 total, qint64 input, qint64 cached, qint64 output, std::optional<qint64> cumulative)
{
    const QString cumulativePart = cumulative ? QStringLiteral(R"("total_token_usage":{"total_tokens":%1},)").arg(*cumulative) : QString();
    return tokenCount(QStringLiteral(R"("info":{%1"last_token_usage":{"total_tokens":%2,"input_tokens":%3,"cached_input_tokens":%4,"output_tokens":%5}})")
                          .arg(cumulativePart)
                          .arg(total)
                          .arg(input)
                          .arg(cached)
                          .arg(output),
               timestamp)
        + "\n";
}

QByteArray turn(const char* model)
{
    return QStringLiteral(R"({"timestamp":"2026-03-14T09:00:00Z","type":"turn_context","payload":{"cwd":"/x","model":"%1"}})")
               .arg(model)
               .toUtf8()
        + "\n";
}

TEST(CodexLogicTest, DayTotalsWithPricesRepeatsAndMidnight)
{
    const QTimeZone berlin("Europe/Berlin");
    const auto price = [](const QString& model) -> std::optional<ModelRates> {
        if (model == "gpt-5")
            return ModelRates { 1e-6, 1e-7, 1e-5 };
        return std::nullopt;
    };
    const QByteArray text = usage("2026-03-14T08:00:00Z", 100, 50, 0, 50, std::nullopt) // before any model: no cost
        + turn("gpt-5") + usage("2026-03-14T09:00:00Z", 1010, 1000, 1500, 10, 1000) // cached beyond input
        + usage("2026-03-14T09:01:00Z", 1010, 1000, 1500, 10, 1000) // a repeat
        + usage("2026-03-14T09:02:00Z", 0, 5, 0, 5, 1000) // no tokens
        + usage("2026-03-14T09:03:00Z", 20, 10, 0, 10, 500) // a new count after a drop
        + turn("unknown-model") + usage("2026-03-14T22:59:00Z", 7, 7, 0, 0, 600) // 23:59 in Berlin
        + usage("2026-03-14T23:01:00Z", 9, 9, 0, 0, 700); // 00:01 the next day
    // Read in parts, as a log is: the model and the last total carry over from part to part.
    DayCounter counter(price, berlin);
    for (const QByteArray& line : text.split('\n'))
        counter.add((line + '\n').toStdString());
    DayMap days { { QDate(2026, 3, 14).startOfDay(berlin).toMSecsSinceEpoch(), CodexDay { 1, 1 } } };
    addInto(days, counter.days());
    ASSERT_EQ(days.size(), 2u);
    const CodexDay today = days.at(QDate(2026, 3, 14).startOfDay(berlin).toMSecsSinceEpoch());
    EXPECT_EQ(today.tokens, 1 + 100 + 1010 + 20 + 7);
    EXPECT_NEAR(today.cost, 1 + (1500 * 1e-7 + 10 * 1e-5) + (10 * 1e-6 + 10 * 1e-5), 1e-12);
    EXPECT_EQ(days.at(QDate(2026, 3, 15).startOfDay(berlin).toMSecsSinceEpoch()), (CodexDay { 9, 0 }));
}

} // namespace

namespace {

// Usage lines are looked for in the whole text and read with a parser of their own: a line must
// be whole JSON, and lines end at every terminator, not only at line feeds.
TEST(CodexLogicTest, UsageLinesAreWholeJsonLinesOfAnyEnding)
{
    const auto tokens = [](const QByteArray& text) {
        DayCounter counter([](const QString&) { return std::nullopt; }, QTimeZone::utc());
        counter.add(text.toStdString());
        qint64 sum = 0;
        for (const auto& [day, entry] : counter.days())
            sum += entry.tokens;
        return sum;
    };
    const QByteArray one = usage("2026-03-14T09:00:00Z", 10, 10, 0, 0, std::nullopt).chopped(1);
    struct Case {
        const char* name;
        QByteArray text;
        qint64 tokens;
    };
    const Case cases[] = {
        { "one line", one, 10 },
        { "garbage after the object", one + "x", 0 },
        { "cut short", one.chopped(2), 0 },
        { "two lines split by CR", one + "\r" + one, 20 },
        { "split by a line separator", one + "\xe2\x80\xa8" + one, 20 },
        { "two objects on one line", one + one, 0 },
        { "an invalid byte in a string", QByteArray(one).replace("token_count\"", "token_count\",\"x\":\"\xff\""), 0 },
        { "whole numbers written as decimals", QByteArray(one).replace("\"total_tokens\":10", "\"total_tokens\":1e1"), 10 },
        { "a fraction is no count", QByteArray(one).replace("\"total_tokens\":10", "\"total_tokens\":10.5"), 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(tokens(c.text), c.tokens) << c.name;
}

} // namespace

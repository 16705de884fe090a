#include "ai_usage/AIUsageLogic.h"

#include <QLocale>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <cmath>
#include <limits>

using namespace AIUsageLogic;

namespace {

const QDateTime kNow(QDate(2026, 3, 14), QTime(12, 0), QTimeZone::utc());

TEST(AIUsageLogicTest, HiddenCardsReadAndWrite)
{
    // Empty pieces are dropped; a word that names no provider hides nothing but is kept.
    const QSet<QString> h = hidden("codex,,grok,bard");
    EXPECT_EQ(h, (QSet<QString> { "codex", "grok", "bard" }));
    EXPECT_EQ(shown(h), (QList<AIProvider> { AIProvider::claude, AIProvider::openrouter, AIProvider::copilot,
                            AIProvider::cursor, AIProvider::antigravity }));
    EXPECT_EQ(shown(hidden("")).size(), 7);

    struct Case {
        const char* stored;
        AIProvider provider;
        bool show;
        const char* expected;
    };
    const Case cases[] {
        { "", AIProvider::codex, false, "codex" },
        { "codex", AIProvider::claude, false, "claude,codex" },
        { "codex,,grok,bard", AIProvider::antigravity, false, "antigravity,bard,codex,grok" },
        { "codex,,grok,bard", AIProvider::grok, true, "bard,codex" },
        { "codex", AIProvider::codex, true, "" },
        { "codex", AIProvider::codex, false, "codex" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(withCard(c.stored, c.provider, c.show), c.expected) << c.stored << " " << AIProviders::toRaw(c.provider).toStdString();
}

TEST(AIUsageLogicTest, MoneyTexts)
{
    const std::pair<double, const char*> cases[] {
        { 0, "$0.00" },
        { 12.345, "$12.35" },
        { 9999.994, "$9999.99" },
        { 10000, "$10000" },
        { 123456.7, "$123457" },
        { -3.5, "$-3.50" },
    };
    for (const auto& [v, text] : cases)
        EXPECT_EQ(money(v), text) << v;
    EXPECT_TRUE(money(std::nan("")).startsWith("$")) << "not a number takes the two-decimal form";
}

TEST(AIUsageLogicTest, LimitBarMeasures)
{
    struct Case {
        double percent;
        bool warn;
        qint64 label;
        double fill; // of a 100-point bar
        bool red;
    };
    const Case cases[] {
        { 0, false, 0, 5, false },
        { -5, false, -5, 5, false },
        { 2.5, false, 3, 5, false },
        { -2.5, false, -3, 5, false },
        { 50, false, 50, 50, false },
        { 50, true, 50, 50, true },
        { 84.9, false, 85, 84.9, false },
        { 85, false, 85, 85, true },
        { 130, false, 130, 100, true },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(percentLabel(c.percent), c.label) << c.percent;
        EXPECT_DOUBLE_EQ(fillWidth(c.percent, 100), c.fill) << c.percent;
        EXPECT_EQ(barWarns(c.percent, c.warn), c.red) << c.percent;
    }
    // Nothing that is not a finite number reaches the integer label.
    EXPECT_EQ(percentLabel(std::nan("")), 0);
    EXPECT_EQ(percentLabel(std::numeric_limits<double>::infinity()), 0);
    EXPECT_EQ(percentLabel(1e300), qint64(1e15));
    EXPECT_DOUBLE_EQ(fillWidth(std::nan(""), 100), 5);

    EXPECT_DOUBLE_EQ(paceCentre(1.4, 200), 200);
    EXPECT_DOUBLE_EQ(paceCentre(-0.2, 200), 0);
    EXPECT_DOUBLE_EQ(paceCentre(0.25, 200), 50);
}

TEST(AIUsageLogicTest, TrendChart)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    const QDate today(2026, 3, 14);

    // Values ending in zeros: the caption names the last day with tokens.
    const QList<qint64> tail { 0, 1500, 0, 0 };
    EXPECT_EQ(trendShownIndex(tail, std::nullopt), 1);
    EXPECT_EQ(trendCaption(tail, 1, today), "12 Mar · 1.5k tokens");
    // A hovered day wins, but a day without tokens has no caption.
    EXPECT_EQ(trendShownIndex(tail, 3), 3);
    EXPECT_EQ(trendCaption(tail, 3, today), std::nullopt);
    EXPECT_EQ(trendCaption(tail, 9, today), std::nullopt);

    // Every value 0: no caption and every bar at the 2-point floor.
    const QList<qint64> zeros(30, 0);
    EXPECT_EQ(trendShownIndex(zeros, std::nullopt), std::nullopt);
    EXPECT_EQ(trendScale(zeros), 1);
    EXPECT_DOUBLE_EQ(trendBarHeight(0, trendScale(zeros)), 2);
    EXPECT_EQ(trendScale({ 1, 1 }), 1);
    EXPECT_EQ(trendScale({}), 1);

    // More than 30 values: the last 30, and the caption counts back from today over those.
    QList<qint64> long40;
    for (int i = 0; i < 40; ++i)
        long40 << i;
    const QList<qint64> v = trendValues(long40);
    ASSERT_EQ(v.size(), 30);
    EXPECT_EQ(v.first(), 10);
    EXPECT_EQ(trendScale(v), 39);
    EXPECT_DOUBLE_EQ(trendBarHeight(39, 39), 18);
    EXPECT_EQ(trendCaption(v, 0, today), "13 Feb · 10 tokens");
    EXPECT_EQ(trendCaption(v, 29, today), "14 Mar · 39 tokens");
    QLocale::setDefault(QLocale::c());
}

TEST(AIUsageLogicTest, TypedPercentages)
{
    const std::pair<const char*, std::optional<double>> cases[] {
        { "45", 45 },
        { "45%", 45 },
        { "%4%5", 45 },
        { "12.5", 12.5 },
        { "45 %", std::nullopt },
        { " 45", std::nullopt },
        { "", std::nullopt },
        { "%", std::nullopt },
        { "abc", std::nullopt },
        { "inf", std::nullopt },
        { "nan", std::nullopt },
        { "-5", -5 },
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(typedPercent(text), value) << text;
}

TEST(AIUsageLogicTest, ClaudeWindowBars)
{
    // No window running.
    EXPECT_EQ(claudeWindow("Session", std::nullopt, kNow), (BarFigures { "Session", 0, false, "Not started", std::nullopt, std::nullopt }));

    const QDateTime start = kNow.addSecs(-3600);
    const QDateTime end = start.addSecs(18000);
    // One hour into five, 15 % spent: the window resets before the limit, so no warning.
    BarFigures calm = claudeWindow("Session", ClaudeWindowEstimate { start, end, 1.5, 10 }, kNow);
    EXPECT_DOUBLE_EQ(calm.percent, 15);
    EXPECT_FALSE(calm.warn);
    EXPECT_EQ(calm.footLeft, "Resets in 4h 0m");
    EXPECT_EQ(calm.footRight, std::nullopt);
    ASSERT_TRUE(calm.pace);
    EXPECT_DOUBLE_EQ(*calm.pace, 0.2);

    // Half spent in the first hour: the limit comes in another hour, before the reset.
    const BarFigures hot = claudeWindow("Session", ClaudeWindowEstimate { start, end, 5, 10 }, kNow);
    EXPECT_TRUE(hot.warn);
    EXPECT_EQ(hot.footRight, "Limit in 1h 0m");
    EXPECT_TRUE(barWarns(hot.percent, hot.warn)) << "red below 85 %";

    // Cost above the reference shows above 100; no reference shows 0.
    EXPECT_DOUBLE_EQ(claudeWindow("Weekly", ClaudeWindowEstimate { start, end, 13, 10 }, kNow).percent, 130);
    EXPECT_DOUBLE_EQ(claudeWindow("Weekly", ClaudeWindowEstimate { start, end, 0, 0 }, kNow).percent, 0);
    // A window without length has no pace marker.
    EXPECT_EQ(claudeWindow("Weekly", ClaudeWindowEstimate { start, start, 1, 10 }, kNow).pace, std::nullopt);
}

TEST(AIUsageLogicTest, CodexWindowBars)
{
    struct Case {
        RateWindow window;
        bool primary;
        const char* title;
        bool warn;
        const char* footLeft;
        double percent;
    };
    const QDateTime in150m = kNow.addSecs(9000);
    const Case cases[] {
        { { 30, 300, in150m }, true, "Session", false, "Resets in 2h 30m", 30 },
        { { 80, 300, in150m }, true, "Session", true, "Resets in 2h 30m", 80 }, // on pace to run out
        { { 10, 10080, kNow.addDays(3) }, true, "Weekly", false, "Resets in 3d 0h", 10 },
        { { 10, 10080, std::nullopt }, false, "Weekly", false, "", 10 },
        { { 10, 1440, std::nullopt }, false, "Daily", false, "", 10 },
        { { 10, std::nullopt, std::nullopt }, false, "Limit", false, "", 10 },
        { { 10, std::nullopt, std::nullopt }, true, "Session", false, "", 10 },
        { { 112, 300, std::nullopt }, true, "Session", false, "", 112 },
        { { 28, 300, kNow.addMSecs(500) }, true, "Session", false, "Resetting now", 28 },
        // Past its reset time the window is a new one: nothing used yet, its end unknown.
        { { 28, 300, kNow }, true, "Session", false, "", 0 },
        { { 95, 300, kNow.addSecs(-3 * 3600) }, true, "Session", false, "", 0 },
        { { 60, 10080, kNow.addDays(-1) }, false, "Weekly", false, "", 0 },
    };
    for (const Case& c : cases) {
        const BarFigures bar = codexWindow(c.window, c.primary, kNow);
        EXPECT_EQ(bar.title, c.title);
        EXPECT_EQ(bar.warn, c.warn) << c.title << " " << c.window.usedPercent;
        EXPECT_EQ(bar.footRight, c.warn ? std::optional<QString>("on pace to run out") : std::nullopt);
        EXPECT_EQ(bar.footLeft, c.footLeft);
        EXPECT_DOUBLE_EQ(bar.percent, c.percent);
        EXPECT_EQ(bar.pace, std::nullopt);
    }
}

} // namespace

#include "ai_usage/UsageText.h"

#include <QTimeZone>
#include <clocale>
#include <gtest/gtest.h>

namespace {

const QDateTime kNow(QDate(2026, 3, 14), QTime(10, 0), QTimeZone::utc());

TEST(UsageTextTest, WindowNames)
{
    const std::pair<std::optional<qint64>, const char*> cases[] { { std::nullopt, "Limit" }, { 10080, "Weekly" },
        { 1440, "Daily" }, { 90, "90-min" }, { 45, "45-min" }, { 300, "5-hour" }, { 2880, "48-hour" }, { 60, "1-hour" },
        { 0, "0-hour" } };
    for (const auto& [minutes, text] : cases)
        EXPECT_EQ(UsageText::windowName(minutes), text);
}

TEST(UsageTextTest, ResetTexts)
{
    const std::pair<qint64, const char*> cases[] { { -30, "Resetting now" }, { 0, "Resetting now" }, { 59, "Resets in 1m" },
        { 3599, "Resets in 59m" }, { 3600, "Resets in 1h 0m" }, { 3 * 3600 + 5 * 60 + 59, "Resets in 3h 5m" },
        { 86400, "Resets in 1d 0h" }, { 6 * 86400 + 23 * 3600 + 59 * 60, "Resets in 6d 23h" } };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(UsageText::resetText(kNow.addSecs(seconds), kNow), QString(text)) << seconds;
    EXPECT_EQ(UsageText::resetText(std::nullopt, kNow), std::nullopt);
}

TEST(UsageTextTest, LeftAtReset)
{
    const auto left = [](double used, qint64 remainingSeconds, std::optional<qint64> minutes = 300) {
        return UsageText::leftAtReset(RateWindow { used, minutes, kNow.addSecs(remainingSeconds) }, kNow);
    };
    EXPECT_EQ(left(30, 9000), 40);
    EXPECT_EQ(left(50, 9000), 0);
    EXPECT_EQ(left(80, 9000), -60);
    EXPECT_EQ(left(20, 4 * 3600), 0);
    EXPECT_EQ(left(20, 4 * 3600 + 50 * 60), std::nullopt);
    EXPECT_EQ(left(20, 0), std::nullopt);
    EXPECT_EQ(left(20, 9000, 0), std::nullopt);
    EXPECT_EQ(left(20, 9000, std::nullopt), std::nullopt);
    EXPECT_EQ(left(1e300, 9000), std::nullopt);
}

TEST(UsageTextTest, TokensUseAPointWhateverTheLocale)
{
    const char* before = std::setlocale(LC_ALL, nullptr);
    const std::string saved = before ? before : "C";
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    const std::pair<qint64, const char*> cases[] { { -5, "-5" }, { 999, "999" }, { 1000, "1.0k" }, { 15400, "15.4k" },
        { 999999, "1000.0k" }, { 1000000, "1.0M" }, { 2000000000, "2.0B" } };
    for (const auto& [n, text] : cases)
        EXPECT_EQ(UsageText::tokens(n), text) << n;
    std::setlocale(LC_ALL, saved.c_str());
}

} // namespace

#include "business/AnalyticsTexts.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

TEST(AnalyticsTextsTest, Figures)
{
    const double inf = std::numeric_limits<double>::infinity();
    const std::pair<std::optional<double>, QString> bounces[] = {
        { 41.6, "42%" }, { 41.4, "41%" }, { 0.0, "0%" }, { 100.0, "100%" }, { std::nullopt, "—" }, { NAN, "—" },
    };
    for (const auto& [value, text] : bounces)
        EXPECT_EQ(AnalyticsTexts::bounce(value), text);

    const std::pair<std::optional<double>, QString> averages[] = {
        { 95.9, "1m 35s" }, { 59.0, "0m 59s" }, { 3600.0, "60m 0s" }, { 0.4, "0m 0s" },
        { std::nullopt, "—" }, { inf, "—" }, { NAN, "—" }, { 1e19, "—" },
    };
    for (const auto& [value, text] : averages)
        EXPECT_EQ(AnalyticsTexts::averageTime(value), text);

    // A count not read is unknown, never zero; one no longer live says so.
    EXPECT_EQ(AnalyticsTexts::count(std::nullopt), "—");
    EXPECT_EQ(AnalyticsTexts::count(0), "0");
    EXPECT_EQ(AnalyticsTexts::live(std::nullopt, false), "— online now");
    EXPECT_EQ(AnalyticsTexts::live(std::nullopt, true), "— online now");
    EXPECT_EQ(AnalyticsTexts::live(12, false), "12 online now");
    EXPECT_EQ(AnalyticsTexts::live(12, true), "12 online when last read");
}

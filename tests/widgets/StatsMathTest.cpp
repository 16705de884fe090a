/*
 * Checks the StatsMath functions against tables of inputs and exact results. The default locale is
 * global to the process, so the fixture sets it before each test and puts the C locale back
 * afterwards.
 */
#include "widgets/StatsMath.h"

#include <QLocale>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The texts must not follow the user's locale: run every table again under German rules.
class StatsMathTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QString::fromLatin1(GetParam()))); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

} // namespace

TEST_P(StatsMathTest, CpuPercent)
{
    struct Case {
        std::optional<CPUTicks> previous;
        CPUTicks current;
        double expected;
    };
    // The result is the busy share of the growth: 30 busy and 10 idle give 30 / 40 = 75. If either
    // counter went back, the previous sample is ignored and the current totals are used: 25 / 100
    // = 25. No growth gives 0 instead of a division by zero.
    const Case cases[] = {
        { std::nullopt, { 25, 75 }, 25 },                // no previous sample: the share since boot
        { CPUTicks { 10, 10 }, { 40, 20 }, 75 },         // 30 busy, 10 idle
        { CPUTicks { 10, 90 }, { 25, 75 }, 25 },         // idle went back: since boot again
        { CPUTicks { 30, 10 }, { 25, 75 }, 25 },         // busy went back
        { CPUTicks { 25, 75 }, { 25, 75 }, 0 },          // identical samples
        { std::nullopt, { 0, 0 }, 0 },                   // nothing counted yet
        { CPUTicks { 0, 0 }, { 5'000'000'000, 0 }, 100 }, // counters beyond 32 bits
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(StatsMath::cpuPercent(c.previous, c.current), c.expected) << c.current.busy << "/" << c.current.idle;
}

TEST_P(StatsMathTest, FormatBytes)
{
    // Units step by 1000. Bytes are cut to whole numbers, larger units show one decimal below 100
    // and none from there on, and TB is the last unit, so 2e15 is 2000 TB.
    const std::pair<double, const char*> cases[] = {
        { -5, "0 B" }, { kNaN, "0 B" }, { kInf, "0 B" }, { 0, "0 B" }, { 999.9, "999 B" }, { 1000, "1.0 KB" },
        { 1500, "1.5 KB" }, { 99'949, "99.9 KB" }, { 100'000, "100 KB" }, { 234e6, "234 MB" }, { 1.5e12, "1.5 TB" },
        { 2e15, "2000 TB" },
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(StatsMath::formatBytes(bytes), QString::fromUtf8(text)) << bytes;
}

TEST_P(StatsMathTest, BatteryHealth)
{
    struct Case {
        std::optional<double> rawMax;
        std::optional<double> design;
        std::optional<int> expected;
    };
    // Rounded to the nearest percent and capped at 100: 4475 / 5000 is 89.5 and gives 90, 4474
    // gives 89.48 and so 89. Infinity meets the cap, while NaN gives no result.
    const Case cases[] = {
        { 4500, 5000, 90 }, { 5200, 5000, 100 }, { 4487.5, 5000, 90 }, { 4475, 5000, 90 }, { 4474, 5000, 89 },
        { 0, 5000, std::nullopt }, { 4500, 0, std::nullopt }, { 4500, -1, std::nullopt },
        { std::nullopt, 5000, std::nullopt }, { 4500, std::nullopt, std::nullopt }, { kNaN, 5000, std::nullopt },
        { kInf, 5000, 100 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(StatsMath::batteryHealth(c.rawMax, c.design), c.expected) << c.rawMax.value_or(-1) << "/" << c.design.value_or(-1);
}

TEST_P(StatsMathTest, FormatUptime)
{
    // From one day on the minutes are left out: 90,061 s is 1 d 1 h 1 min 1 s and reads "1d 1h".
    // Huge values stop at the largest signed 64-bit number of seconds, which makes the long day
    // count.
    const std::pair<double, const char*> cases[] = {
        { 59, "0m" }, { 3599, "59m" }, { 3600, "1h 0m" }, { 18'720.9, "5h 12m" }, { 86'399, "23h 59m" },
        { 86'400, "1d 0h" }, { 90'061, "1d 1h" }, { 273'600, "3d 4h" },
        { -30, "0m" }, { kNaN, "0m" }, { -kInf, "0m" }, { kInf, "106751991167300d 15h" }, { 1e30, "106751991167300d 15h" },
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(StatsMath::formatUptime(seconds), QString::fromUtf8(text)) << seconds;
}

// German writes a decimal comma, so a function that followed the default locale would give "1,5
// KB" and fail under de_DE.
INSTANTIATE_TEST_SUITE_P(Locales, StatsMathTest, ::testing::Values("en_US", "de_DE"));

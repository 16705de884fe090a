#include "ai_usage/ClaudeLimitLogic.h"

#include <QTimeZone>
#include <gtest/gtest.h>
#include <cmath>
#include <limits>

using namespace ClaudeLimitLogic;

namespace {

const qint64 T = QDateTime(QDate(2026, 3, 14), QTime(9, 0), QTimeZone::utc()).toMSecsSinceEpoch();
constexpr qint64 S = 1000; // one second in ms
constexpr qint64 Week = 604800 * S;

QDateTime at(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()); }

TEST(ClaudeLimitLogicTest, WindowsOpenAtTheirFirstEventAndNeverOverlap)
{
    EXPECT_TRUE(windows({}, 18000).empty());
    EXPECT_EQ(windows({ { T, 2 } }, 18000), (std::vector<Window> { { T, T + 18000 * S, 2 } }));

    const std::vector<UsageEvent> events { { T, 1 }, { T + 17999 * S, 2 }, { T + 18000 * S, 4 } };
    const std::vector<Window> expected { { T, T + 18000 * S, 3 }, { T + 18000 * S, T + 36000 * S, 4 } };
    EXPECT_EQ(windows(events, 18000), expected);
    EXPECT_EQ(windows({ events[2], events[0], events[1] }, 18000), expected);
    // A weightless event opens a window like any other.
    EXPECT_EQ(windows({ { T, 0 } }, 18000).size(), 1u);
}

TEST(ClaudeLimitLogicTest, CurrentWindowRule)
{
    const std::vector<Window> history { { T, T + 100, 3 }, { T + 200, T + 300, 7 }, { T + 400, T + 500, 5 } };
    struct Case {
        std::vector<Window> windows;
        qint64 now;
        double reference;
        std::optional<double> expectedReference;
    };
    const Case cases[] {
        { { { T, T + 100, 5 } }, T + 50, 0, 5 }, // only one window: 100 %
        { history, T + 450, 0, 7 }, // the busiest earlier window
        { history, T + 450, 12, 12 }, // a stored reference wins
        { history, T + 500, 0, std::nullopt }, // reset exactly at its end
        { {}, T, 0, std::nullopt },
    };
    for (const Case& c : cases) {
        const auto estimate = current(c.windows, at(c.now), c.reference);
        ASSERT_EQ(estimate.has_value(), c.expectedReference.has_value());
        if (estimate) {
            EXPECT_EQ(estimate->reference, *c.expectedReference);
            EXPECT_EQ(estimate->start, at(c.windows.back().startMs));
            EXPECT_EQ(estimate->end, at(c.windows.back().endMs));
            EXPECT_EQ(estimate->used, c.windows.back().used);
        }
    }
}

TEST(ClaudeLimitLogicTest, WeekLiesOnTheAnchorGrid)
{
    const QDateTime anchor = at(T);
    EXPECT_EQ(week({}, anchor, at(T + 2 * Week + Week / 2), std::nullopt).start, at(T + 2 * Week));
    EXPECT_EQ(week({}, anchor, at(T - S), std::nullopt).start, at(T - Week));
    const ClaudeWindowEstimate onGrid = week({}, anchor, at(T + Week), std::nullopt);
    EXPECT_EQ(onGrid.start, at(T + Week));
    EXPECT_EQ(onGrid.end, at(T + 2 * Week));
    EXPECT_EQ(onGrid.used, 0);
    EXPECT_EQ(onGrid.reference, 0);
}

TEST(ClaudeLimitLogicTest, WeekReferenceIsTheBusiestEarlierWeekUnlessGiven)
{
    const QDateTime anchor = at(T);
    const QDateTime now = at(T + 3 * Week + S);
    const qint64 start = T + 3 * Week;
    // Bucket 0 holds 6 (split over two events), bucket 1 holds 2 (exactly one week before start).
    std::vector<UsageEvent> events { { start - S, 4 }, { start - Week + S, 2 }, { start - Week, 2 }, { start + S, 4 },
        { start + Week, 100 } };
    ClaudeWindowEstimate e = week(events, anchor, now, std::nullopt);
    EXPECT_EQ(e.used, 4);
    EXPECT_EQ(e.reference, 6);
    events.push_back({ start + 2 * S, 5 });
    EXPECT_EQ(week(events, anchor, now, std::nullopt).reference, 9);
    EXPECT_EQ(week(events, anchor, now, 50.0).reference, 50);
}

TEST(ClaudeLimitLogicTest, LimitInNeedsASettledPaceAndAnEarlierLimit)
{
    const auto estimate = [](double used, double reference) {
        return ClaudeWindowEstimate { at(T), at(T + 18000 * S), used, reference };
    };
    EXPECT_EQ(limitIn(estimate(1, 10), at(T + 900 * S)), std::nullopt);
    EXPECT_EQ(limitIn(estimate(1, 10), at(T + 901 * S)), 8109.0);
    EXPECT_EQ(duration(8109), "2h 15m");
    EXPECT_EQ(limitIn(estimate(5, 5), at(T + 901 * S)), std::nullopt);
    EXPECT_EQ(limitIn(estimate(0, 10), at(T + 901 * S)), std::nullopt);
    // At this pace the limit falls after the reset.
    EXPECT_EQ(limitIn(estimate(1, 100), at(T + 901 * S)), std::nullopt);
    // A short window settles after 60 s.
    const ClaudeWindowEstimate shortWindow { at(T), at(T + 600 * S), 1, 2 };
    EXPECT_EQ(limitIn(shortWindow, at(T + 60 * S)), std::nullopt);
    EXPECT_EQ(limitIn(shortWindow, at(T + 61 * S)), 61.0);
}

TEST(ClaudeLimitLogicTest, Duration)
{
    const std::pair<double, const char*> cases[] { { 0, "1m" }, { -5, "1m" }, { 59, "1m" }, { 2700, "45m" },
        { 3599, "59m" }, { 3600, "1h 0m" }, { 7500, "2h 5m" }, { 86399, "23h 59m" }, { 86400, "1d 0h" },
        { 90061, "1d 1h" }, { 273600, "3d 4h" }, { std::nan(""), "1m" },
        { -std::numeric_limits<double>::infinity(), "1m" } };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(duration(seconds), text) << seconds;
    EXPECT_TRUE(duration(std::numeric_limits<double>::infinity()).endsWith("h"));
}

} // namespace

/*
 * Checks the arithmetic between a system level from 0 to 1 and a slider from 0 to 100: clamping,
 * when a polled level may move the slider, and when a slider move counts as the user's. The
 * current time is an argument, so the hold after a user's change is tested without waiting.
 */
#include "media/SystemLevelLogic.h"

#include "platform/DistantPast.h"

#include <gmock/gmock.h>

namespace {

const QDateTime kNow(QDate(2026, 3, 14), QTime(9, 30), QTimeZone::utc());

TEST(SystemLevelLogicTest, ClampsScalarsForTheSystem)
{
    struct Case {
        double in, out;
    };
    // NaN compares false with every number, so it needs a result of its own: 0, the low end.
    for (const Case c : { Case { 1.5, 1.0 }, Case { -0.2, 0.0 }, Case { 0.0, 0.0 }, Case { 1.0, 1.0 },
             Case { 0.37, 0.37 }, Case { std::nan(""), 0.0 }, Case { HUGE_VAL, 1.0 }, Case { -HUGE_VAL, 0.0 } })
        EXPECT_EQ(SystemLevelLogic::clamp(c.in), c.out) << c.in;
}

TEST(SystemLevelLogicTest, PollingMovesTheSliderOnlyPastTheDeadBandAndTheHold)
{
    struct Case {
        const char* what;
        double shown;
        std::optional<double> system;
        qint64 msSinceUserChange;
        std::optional<double> moved;
    };
    // Subtracted from kNow this gives distantPast again, which stands for a user who has not
    // touched the slider.
    const qint64 never = platform::distantPast().msecsTo(kNow);
    // shown and moved are percentages, system is a fraction: 0.303 is 30.3, a drift of 0.3 from
    // 30, while 0.305 drifts by 0.5 and moves the slider. Both limits are exact: a drift of 0.5
    // already counts, and the hold still applies at 1200 ms but not at 1201.
    const Case cases[] = {
        { "first poll applies the system value", 50, 0.3, never, 30 },
        { "a drift of 0.3 is ignored", 30, 0.303, never, std::nullopt },
        { "a drift of 0.5 is shown", 30, 0.305, never, 30.5 },
        { "an unreadable system keeps the slider", 30, std::nullopt, never, std::nullopt },
        { "the user's hold lasts 1.2 s", 70, 0.2, 1200, std::nullopt },
        { "just past the hold the system wins", 70, 0.2, 1201, 20 },
        { "past the hold within the band", 70, 0.701, 5000, std::nullopt },
    };
    for (const Case& c : cases) {
        const auto moved
            = SystemLevelLogic::syncedPercent(c.shown, c.system, kNow.addMSecs(-c.msSinceUserChange), kNow);
        ASSERT_EQ(moved.has_value(), c.moved.has_value()) << c.what;
        if (moved) {
            EXPECT_NEAR(*moved, *c.moved, 1e-9) << c.what;
        }
    }
}

TEST(SystemLevelLogicTest, OnlyChangesBeyondTheDeadBandAreTheUsers)
{
    // A value that came from polling finds the system where it is and writes nothing.
    EXPECT_FALSE(SystemLevelLogic::isUserChange(30.5, 0.305));
    EXPECT_FALSE(SystemLevelLogic::isUserChange(30.3, 0.30));
    EXPECT_TRUE(SystemLevelLogic::isUserChange(70, 0.30));
    // The limit is the same 0.5 as for polling: 30.5 against 30 is a change, 30.3 is not.
    EXPECT_TRUE(SystemLevelLogic::isUserChange(30.5, 0.30));
    // When the system cannot be read every move counts.
    EXPECT_TRUE(SystemLevelLogic::isUserChange(0, std::nullopt));
    EXPECT_TRUE(SystemLevelLogic::isUserChange(50, std::nullopt));
}

} // namespace

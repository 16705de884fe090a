#include "app/Animation.h"
#include "support/TestEnvironment.h"

#include <QSignalSpy>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Runs the spring math from 0 toward 1 for seconds; returns the peak and the final state.
std::pair<double, SpringMath::State> simulate(const SpringParams& p, double seconds)
{
    SpringMath::State s;
    double peak = 0;
    for (double t = 0; t < seconds; t += 1.0 / 60) {
        s = SpringMath::step(s, 1, p, 1.0 / 60);
        peak = std::max(peak, s.value);
    }
    return { peak, s };
}

} // namespace

TEST(SpringMathTest, ResponseAndDampingShapeTheMotion)
{
    struct Row {
        SpringParams params;
        bool overshoots;
    };
    const Row rows[] = {
        { { 0.42, 0.62 }, true },  // the open spring bounces a little past its size
        { { 0.34, 0.92 }, true },  // nearly critical: a hair over
        { { 0.5, 1.0 }, false },   // critical damping never passes the target
        { { 0.5, 1.5 }, false },
    };
    for (const Row& row : rows) {
        const auto [peak, end] = simulate(row.params, 3);
        EXPECT_EQ(peak > 1 + 1e-6, row.overshoots) << row.params.response << "/" << row.params.dampingFraction << " peak " << peak;
        EXPECT_TRUE(SpringMath::settled(end, 1)) << end.value;
    }
    // A long frame is taken in small sub-steps and stays stable.
    const auto s = SpringMath::step({}, 1, { 0.1, 0.3 }, 2.0);
    EXPECT_NEAR(s.value, 1, 1e-2);
}

TEST(SpringTest, RunsToItsTargetsOnTheEventLoop)
{
    Spring spring(2);
    spring.jumpTo({ 190, 32 });
    EXPECT_EQ(spring.values(), (QList<double> { 190, 32 }));
    EXPECT_FALSE(spring.isRunning());

    QSignalSpy changes(&spring, &Spring::valueChanged);
    spring.animateTo({ 640, 284 }, { 0.42, 0.62 });
    EXPECT_TRUE(spring.isRunning());
    ASSERT_TRUE(testing::orvinta::waitUntil([&] { return !spring.isRunning(); }, 8000));
    EXPECT_EQ(spring.values(), (QList<double> { 640, 284 }));
    EXPECT_GT(changes.count(), 5);

    // Retargeting mid-flight turns around from where it is.
    spring.animateTo({ 190, 32 }, { 0.34, 0.92 });
    testing::orvinta::waitUntil([&] { return spring.value(0) < 600; }, 1000);
    spring.animateTo({ 640, 284 }, { 0.42, 0.62 });
    ASSERT_TRUE(testing::orvinta::waitUntil([&] { return !spring.isRunning(); }, 8000));
    EXPECT_EQ(spring.value(1), 284);
}

TEST(TweenTest, EasesAfterItsDelayAndJumpsCancel)
{
    Tween tween(0);
    tween.animateTo(1, 80, Ease::out(), 60);
    EXPECT_EQ(tween.value(), 0);
    EXPECT_EQ(tween.target(), 1);
    ASSERT_TRUE(testing::orvinta::waitUntil([&] { return tween.value() == 1; }, 2000));

    tween.animateTo(0, 200, Ease::in(), 100);
    tween.jumpTo(0.5);
    QSignalSpy changes(&tween, &Tween::valueChanged);
    testing::orvinta::waitUntil([] { return false; }, 400);
    EXPECT_EQ(tween.value(), 0.5);
    EXPECT_EQ(changes.count(), 0);

    // The curves start and end where they should.
    for (const QEasingCurve& c : { Ease::in(), Ease::out() }) {
        EXPECT_NEAR(c.valueForProgress(0), 0, 1e-6);
        EXPECT_NEAR(c.valueForProgress(1), 1, 1e-6);
    }
    EXPECT_LT(Ease::in().valueForProgress(0.5), 0.5);
    EXPECT_GT(Ease::out().valueForProgress(0.5), 0.5);
}

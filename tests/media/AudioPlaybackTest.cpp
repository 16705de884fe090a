/*
 * Checks four calculations used for playback display: the time text, the position carried on from
 * a reading, the average color of an image and the height of an equalizer bar. Each function gets
 * everything it needs as arguments, the current time included, so the tests need no service,
 * installed clock or event loop. Most cases probe the edges: rounding, clamping, missing values
 * and values that are not finite.
 */
#include "media/AudioPlayback.h"
#include "media/PlayerEqualizer.h"
#include "platform/DistantPast.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

TEST(AudioPlaybackTest, Clock)
{
    // Seconds round to the nearest whole one, so 59.5 carries into the minutes as 1:00, and
    // minutes never turn into hours: 3725 s is 62 * 60 + 5. Negative values and NaN show zero.
    // Infinity is capped at 10^12 s, which is 16666666666 minutes and 40 seconds.
    const std::pair<double, const char*> cases[] = {
        { 0, "0:00" },
        { 59.4, "0:59" },
        { 59.5, "1:00" },
        { 61, "1:01" },
        { 3725, "62:05" },
        { -3, "0:00" },
        { -0.4, "0:00" },
        { std::numeric_limits<double>::quiet_NaN(), "0:00" },
        { std::numeric_limits<double>::infinity(), "16666666666:40" },
    };
    for (const auto& [seconds, text] : cases) {
        SCOPED_TRACE(seconds);
        EXPECT_EQ(AudioPlayback::clock(seconds), QString(text));
    }
}

TEST(AudioPlaybackTest, PositionBetweenReadings)
{
    const QDateTime stamp(QDate(2026, 3, 14), QTime(9, 30), QTimeZone::utc());
    const QDateTime tenLater = stamp.addSecs(10);
    struct Case {
        const char* name;
        double duration;
        double elapsed;
        bool playing;
        double rate;
        QDateTime stamp;
        double expected;
    };
    // Every case is read 10 s after the stamp. The rate counts as at least 1, so rates 0 and 0.5
    // both give 50 + 10 = 60, while rate 2 gives 50 + 20 = 70. The result is then clamped to the
    // duration: 195 + 10 stops at 200.
    const Case cases[] = {
        { "playing at rate 1", 200, 50, true, 1, stamp, 60 },
        { "rate 0 still moves in real time", 200, 50, true, 0, stamp, 60 },
        { "rate 0.5 too", 200, 50, true, 0.5, stamp, 60 },
        { "rate 2 moves twice as fast", 200, 50, true, 2, stamp, 70 },
        { "paused stays", 200, 50, false, 1, stamp, 50 },
        { "no stamp: as reported", 200, 50, true, 1, platform::distantPast(), 50 },
        { "no stamp, past the end", 200, 250, true, 1, platform::distantPast(), 200 },
        { "runs past the end", 200, 195, true, 1, stamp, 200 },
        { "negative shows as 0", 200, -30, true, 1, stamp, 0 },
        { "unknown duration", 0, 50, true, 1, stamp, 0 },
        { "not a number", 200, std::numeric_limits<double>::quiet_NaN(), true, 1, stamp, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(AudioPlayback::position(c.duration, c.elapsed, c.playing, c.rate, c.stamp, tenLater), c.expected);
    }
}

TEST(AudioPlaybackTest, AverageColor)
{
    EXPECT_FALSE(AudioPlayback::averageColor(QImage()).has_value());

    QImage halves(10, 10, QImage::Format_RGB32);
    halves.fill(Qt::red);
    for (int y = 0; y < 10; ++y)
        for (int x = 5; x < 10; ++x)
            halves.setPixel(x, y, qRgb(0, 0, 255));
    const auto mixed = AudioPlayback::averageColor(halves);
    ASSERT_TRUE(mixed.has_value());
    EXPECT_NEAR(mixed->redF(), 0.5, 0.02);
    EXPECT_NEAR(mixed->greenF(), 0.0, 0.02);
    EXPECT_NEAR(mixed->blueF(), 0.5, 0.02);
    EXPECT_EQ(mixed->alphaF(), 1.0);

    // Half-transparent white darkens to grey, fully opaque.
    QImage faint(4, 4, QImage::Format_ARGB32);
    faint.fill(qRgba(255, 255, 255, 128));
    const auto grey = AudioPlayback::averageColor(faint);
    ASSERT_TRUE(grey.has_value());
    EXPECT_NEAR(grey->redF(), 0.5, 0.02);
    EXPECT_EQ(grey->alphaF(), 1.0);
}

TEST(AudioPlaybackTest, EqualizerBarsStayBetween5And18)
{
    for (int bar = 0; bar < 4; ++bar) {
        // Both start outside the 5 to 18 range, so the first sample replaces them.
        double low = 100;
        double high = 0;
        for (double t = 0; t < 10; t += 0.01) {
            low = std::min(low, PlayerEqualizer::barHeight(bar, t));
            high = std::max(high, PlayerEqualizer::barHeight(bar, t));
        }
        EXPECT_NEAR(low, 5, 0.01);
        EXPECT_NEAR(high, 18, 0.01);
    }
    EXPECT_DOUBLE_EQ(PlayerEqualizer::barHeight(0, 0), 11.5);
    EXPECT_DOUBLE_EQ(PlayerEqualizer::barHeight(1, 0), (std::sin(1.7) * 0.5 + 0.5) * 13 + 5);
}

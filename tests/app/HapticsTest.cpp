#include "app/Haptics.h"
#include "platform/Defaults.h"
#include "platform/Platform.h"
#include "support/fakes/FakeClock.h"
#include "support/fakes/RecordingHapticSink.h"

#include <gtest/gtest.h>

using platform::HapticPattern;
using testing::orvinta::FakeClock;
using testing::orvinta::RecordingHapticSink;

namespace {

class HapticsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::Platform::install<platform::Clock>(clock);
        platform::Platform::install<platform::HapticSink>(sink);
        platform::Defaults::shared().remove("haptics_enabled");
    }

    // Taps at the given offsets (ms from the start) and answers how many were played.
    size_t tapAt(std::initializer_list<qint64> offsets)
    {
        const QDateTime start = clock->now();
        const size_t before = sink->taps.size();
        for (qint64 ms : offsets) {
            clock->set(start.addMSecs(ms));
            Haptics::tap(HapticPattern::Generic);
        }
        // Leave the limiter behind for the next case.
        clock->set(start.addSecs(10));
        return sink->taps.size() - before;
    }

    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<RecordingHapticSink> sink = std::make_shared<RecordingHapticSink>();
};

} // namespace

TEST_F(HapticsTest, LimiterTable)
{
    struct Row {
        const char* name;
        std::initializer_list<qint64> offsets;
        size_t played;
    };
    const Row rows[] = {
        { "one tap", { 0 }, 1 },
        { "0.05 s apart", { 0, 50 }, 1 },
        { "0.1 s apart", { 0, 100 }, 2 },
        { "exactly 0.08 s apart is still too close", { 0, 80 }, 1 },
        { "just over 0.08 s", { 0, 81 }, 2 },
        // A dropped tap does not move the last tap: every other one plays.
        { "every 0.05 s", { 0, 50, 100, 150, 200, 250 }, 3 },
        { "a burst then a pause", { 0, 10, 20, 30, 500 }, 2 },
    };
    for (const Row& r : rows)
        EXPECT_EQ(tapAt(r.offsets), r.played) << r.name;
}

TEST_F(HapticsTest, PassesTheCallersPattern)
{
    Haptics::tap(HapticPattern::LevelChange);
    clock->advance(200);
    Haptics::tap(HapticPattern::Alignment);
    EXPECT_EQ(sink->taps, std::vector<HapticPattern>({ HapticPattern::LevelChange, HapticPattern::Alignment }));
}

TEST_F(HapticsTest, DisabledTapsDoNothingAndDoNotMoveTheLimiter)
{
    auto& defaults = platform::Defaults::shared();
    defaults.setBool("haptics_enabled", false);
    EXPECT_FALSE(Haptics::enabled());
    Haptics::tap(HapticPattern::Generic);
    EXPECT_TRUE(sink->taps.empty());

    // Switched back on 0.01 s later: the earlier, unplayed tap does not hold this one back.
    clock->advance(10);
    defaults.setBool("haptics_enabled", true);
    Haptics::tap(HapticPattern::Generic);
    EXPECT_EQ(sink->taps.size(), 1u);
}

TEST_F(HapticsTest, SettingOfTheWrongKindReadsAsOn)
{
    auto& defaults = platform::Defaults::shared();
    defaults.setString("haptics_enabled", "false");
    EXPECT_TRUE(Haptics::enabled());
    defaults.setInt("haptics_enabled", 0);
    EXPECT_TRUE(Haptics::enabled());
    Haptics::tap(HapticPattern::Generic);
    EXPECT_EQ(sink->taps.size(), 1u);
}

#include "ai_usage/FileFanOut.h"
#include "platform/Background.h"

#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <vector>

namespace {

// Every item runs once, on at most helpers + 1 threads at a time, each knowing its own slot.
TEST(FileFanOutTest, RunsEachItemOnceWithOneSlotPerThread)
{
    constexpr int kHelpers = 3;
    std::vector<std::atomic<int>> runs(500);
    std::atomic<int> slotsInUse[kHelpers + 1] = {};
    std::atomic<bool> shared { false };
    FileFanOut::run(runs.size(), kHelpers, [&](size_t item, int worker) {
        ASSERT_GE(worker, 0);
        ASSERT_LE(worker, kHelpers);
        if (slotsInUse[worker]++ != 0)
            shared = true;
        ++runs[item];
        --slotsInUse[worker];
    });
    EXPECT_FALSE(shared) << "two threads used one slot at once";
    for (const auto& r : runs)
        EXPECT_EQ(r, 1);
    platform::Background::waitForIdle();
}

// With every thread of the background pool taken (by reads that wait), a scan still runs to its
// end: its helpers are threads of their own.
TEST(FileFanOutTest, ABusyPoolHoldsNoScan)
{
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    for (int i = 0; i < 64; ++i)
        platform::Background::start([&] {
            std::unique_lock lock(mutex);
            released.wait(lock, [&] { return release; });
        });
    std::atomic<int> ran { 0 };
    FileFanOut::run(20, 3, [&](size_t, int) { ++ran; });
    EXPECT_EQ(ran, 20);
    {
        std::lock_guard lock(mutex);
        release = true;
    }
    released.notify_all();
    platform::Background::waitForIdle();
}

} // namespace

/*
 * Steps a statistics model through refreshes and checks the figures it derives from successive
 * samples. The fixture writes counters into a temporary tree and installs a fake clock; start()
 * takes the first sample, and each refreshAfter() moves the clock and fires tick(). Rates and
 * processor share come from the difference to the previous sample, so a test must write the new
 * counters before the refresh that is to see them.
 */
#include "SystemTree.h"
#include "platform/Platform.h"
#include "support/fakes/FakeClock.h"
#include "widgets/SystemStatsViewModel.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

using testing::orvinta::FakeClock;

namespace {

class SystemStatsViewModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::Platform::install<platform::Clock>(clock);
        tree.interface("wlp2s0", true, "1000", "500");
        // 100 busy of 400 ticks is the 25% that the first refresh shows.
        tree.setTicks(100, 300);
        tree.write("proc/meminfo", "MemTotal: 1000 kB\nMemAvailable: 250 kB\n");
    }
    void TearDown() override { platform::Platform::install<platform::Clock>(nullptr); }

    void setNet(quint64 rx, quint64 tx) { tree.setCounters("wlp2s0", QByteArray::number(rx), QByteArray::number(tx)); }
    void setStat(quint64 busy, quint64 idle) { tree.setTicks(busy, idle); }
    // A firing of the timer, ms after the previous refresh.
    void refreshAfter(SystemStatsViewModel& model, qint64 ms)
    {
        // The clock moves first because the refresh divides by the time since the previous one.
        clock->advance(ms);
        model.tick();
    }

    testing::orvinta::SystemTree tree;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
};

} // namespace

TEST_F(SystemStatsViewModelTest, FirstRefreshShowsAveragesSinceBootAndNoRates)
{
    SystemStatsViewModel model(tree.root(), tree.root());
    model.start();
    EXPECT_DOUBLE_EQ(model.cpu(), 25);
    EXPECT_DOUBLE_EQ(model.memTotal(), 1000.0 * 1024);
    EXPECT_DOUBLE_EQ(model.memUsed(), 750.0 * 1024);
    EXPECT_GT(model.diskTotal(), 0);
    EXPECT_EQ(model.down(), 0);
    EXPECT_EQ(model.up(), 0);
    EXPECT_TRUE(model.downHistory().isEmpty());
    EXPECT_TRUE(model.upHistory().isEmpty());
    EXPECT_FALSE(model.battery());
}

TEST_F(SystemStatsViewModelTest, RatesOverTheMeasuredInterval)
{
    SystemStatsViewModel model(tree.root(), tree.root());
    model.start();
    // 6000 bytes in 2 s are 3000 B/s down, and 1000 bytes are 500 B/s up. Dividing by a nominal
    // 1.5 s would give 4000 and about 667.
    setNet(1000 + 6000, 500 + 1000);
    setStat(130, 310);
    refreshAfter(model, 2000); // a late timer: the rate uses the real interval
    EXPECT_DOUBLE_EQ(model.down(), 3000);
    EXPECT_DOUBLE_EQ(model.up(), 500);
    EXPECT_EQ(model.downHistory(), QList<double> { 3000 });
    EXPECT_EQ(model.upHistory(), QList<double> { 500 });
    EXPECT_DOUBLE_EQ(model.cpu(), 75); // 30 busy, 10 idle since the first refresh

    // The interface was reset: its counters start again from 0 and add nothing.
    setNet(100, 50);
    refreshAfter(model, 1500);
    EXPECT_EQ(model.down(), 0);
    EXPECT_EQ(model.up(), 0);
    // And from there on count as usual.
    setNet(100 + 1500, 50);
    refreshAfter(model, 1500);
    EXPECT_DOUBLE_EQ(model.down(), 1000);
    EXPECT_EQ(model.downHistory(), (QList<double> { 3000, 0, 1000 }));
}

// Differences are taken per interface, not on the sum. On the sum, the arrival of eth0 would show
// (902500 − 1000) / 1.5 = 601000 B/s, and the loss of wlp2s0 would turn eth0's 2000 into 500 /
// 1.5, about 333.
TEST_F(SystemStatsViewModelTest, InterfacesThatComeAndGoAddNothing)
{
    SystemStatsViewModel model(tree.root(), tree.root());
    model.start();
    tree.interface("eth0", true, "900000", "900000");
    setNet(1000 + 1500, 500);
    refreshAfter(model, 1500);
    EXPECT_DOUBLE_EQ(model.down(), 1000) << "the new interface's whole count is not a rate";

    QDir(tree.path("sys/class/net/wlp2s0")).removeRecursively();
    tree.setCounters("eth0", "903000", "900000");
    refreshAfter(model, 1500);
    EXPECT_DOUBLE_EQ(model.down(), 2000);
}

TEST_F(SystemStatsViewModelTest, HistoriesKeepTheLatestForty)
{
    SystemStatsViewModel model(tree.root(), tree.root());
    model.start();
    // 41 refreshes after the first sample make one rate more than the history holds, and since the
    // rates all differ, the two ends show which one was dropped.
    for (int i = 1; i <= 41; ++i) {
        setNet(1000 + quint64(i) * i * 1000, 500);
        refreshAfter(model, 1000);
    }
    ASSERT_EQ(model.downHistory().size(), 40);
    ASSERT_EQ(model.upHistory().size(), 40);
    // Refresh i received i² − (i−1)² = 2i − 1 thousand bytes in a second; the first is gone.
    EXPECT_DOUBLE_EQ(model.downHistory().first(), 3000);
    EXPECT_DOUBLE_EQ(model.downHistory().last(), 81000);
}

TEST_F(SystemStatsViewModelTest, StopForgetsThePreviousSamplesButKeepsTheFigures)
{
    SystemStatsViewModel model(tree.root(), tree.root());
    // The spy is connected before start(), since the first refresh happens inside that call.
    QSignalSpy changed(&model, &SystemStatsViewModel::changed);
    model.start();
    model.start(); // shown twice: still one refresh and one timer
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(model.isRunning());
    setNet(4000, 500);
    setStat(130, 310);
    refreshAfter(model, 1500);
    ASSERT_DOUBLE_EQ(model.down(), 2000);

    model.stop();
    EXPECT_FALSE(model.isRunning());
    setNet(100000, 500);
    // 500 of 1000 ticks is 50% since boot. Measured against the sample from before the stop it
    // would be 370 of 560, about 66%.
    setStat(500, 500);
    clock->advance(60000);
    model.start();
    // Shown again: the processor share since boot, the old rates and histories until the next refresh.
    EXPECT_DOUBLE_EQ(model.cpu(), 50);
    // A rate across the pause would be 96000 bytes in 60 s, 1600 B/s; none is computed, and the
    // history does not grow.
    EXPECT_DOUBLE_EQ(model.down(), 2000);
    EXPECT_EQ(model.downHistory().size(), 1);
    // The restart took 100000 as its new starting count, so this refresh sees 1500 bytes in 1.5 s.
    setNet(101500, 500);
    refreshAfter(model, 1500);
    EXPECT_DOUBLE_EQ(model.down(), 1000);
    EXPECT_EQ(model.downHistory().size(), 2);
}

TEST_F(SystemStatsViewModelTest, AMissingReadingKeepsTheLastFigures)
{
    SystemStatsViewModel model(tree.root(), tree.root());
    model.start();
    // With the files gone there is nothing to read, and the model must hold its earlier values
    // instead of dropping to zero.
    QFile::remove(tree.path("proc/meminfo"));
    QFile::remove(tree.path("proc/stat"));
    refreshAfter(model, 1500);
    EXPECT_DOUBLE_EQ(model.cpu(), 25);
    EXPECT_DOUBLE_EQ(model.memUsed(), 750.0 * 1024);
}

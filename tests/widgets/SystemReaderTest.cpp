/*
 * Feeds hand-written /proc and /sys files to the system reader and checks what it parses from
 * them. Each case gets its own temporary tree whose root is passed to the reader, so the machine's
 * real files play no part except in the disk readings, which ask the file system holding the tree.
 * Readings that are absent or malformed must come back as an empty optional or a missing entry,
 * not as zeros.
 */
#include "SystemTree.h"
#include "widgets/SystemReader.h"

#include <QProcess>
#include <gtest/gtest.h>

using Tree = testing::orvinta::SystemTree;

// Busy is user + nice + system + irq + softirq + steal and idle is idle + iowait. In the first
// case that is 10 + 2 + 3 + 1 + 1 + 4 = 21 and 100 + 7 = 107. Four fields are enough, three are
// not, and one bad field rejects the whole line.
TEST(SystemReaderTest, CpuTicksFromTheAggregateLine)
{
    struct Case {
        const char* name;
        QByteArray stat;
        std::optional<CPUTicks> expected;
    };
    const Case cases[] = {
        // user nice system idle iowait irq softirq steal guest guest_nice; busy leaves out the guests,
        // which the kernel already counts in user.
        { "all fields", "cpu  10 2 3 100 7 1 1 4 50 50\ncpu0 1 1 1 1 1 1 1 1 0 0\nintr 1 2 3\n", CPUTicks { 21, 107 } },
        { "above 2^32", "cpu  5000000000 0 4294967296 8589934592 1 0 0 0 0 0\n",
            CPUTicks { 9'294'967'296, 8'589'934'593 } },
        { "old kernel with four fields", "cpu 1 2 3 4\n", CPUTicks { 6, 4 } },
        { "negative counter", "cpu  -1 2 3 4 5 6 7 8\n", std::nullopt },
        { "text in a field", "cpu  1 2 x 4 5 6 7 8\n", std::nullopt },
        { "first line not the sum", "cpu0 1 2 3 4 5 6 7 8\n", std::nullopt },
        { "too few fields", "cpu  1 2 3\n", std::nullopt },
        { "empty", "", std::nullopt },
    };
    for (const Case& c : cases) {
        // A fresh tree per case keeps an earlier case's file from answering for this one.
        Tree tree;
        tree.write("proc/stat", c.stat);
        EXPECT_EQ(SystemReader::cpuTicks(tree.root()), c.expected) << c.name;
    }
    // The temporary tree lives until the end of the full expression, so its empty folder still
    // exists while the reader looks into it.
    EXPECT_EQ(SystemReader::cpuTicks(Tree().root()), std::nullopt) << "no /proc/stat";
}

// Used memory is 16000000 − 6000000 = 10000000 kB; taking MemFree instead would give 15000000. The
// file's kB are units of 1024 bytes, and another unit makes the reading fail.
TEST(SystemReaderTest, MemoryIsTotalLessAvailable)
{
    Tree tree;
    tree.write("proc/meminfo", "MemTotal:       16000000 kB\nMemFree:         1000000 kB\nMemAvailable:    6000000 kB\n");
    const auto memory = SystemReader::memory(tree.root());
    ASSERT_TRUE(memory);
    EXPECT_DOUBLE_EQ(memory->total, 16'000'000.0 * 1024);
    EXPECT_DOUBLE_EQ(memory->used, 10'000'000.0 * 1024);

    const QByteArray broken[] = {
        "MemTotal:       16000000 kB\nMemFree:         1000000 kB\n", // cut short before MemAvailable
        "MemTotal:       16000000 kB\nMemAvailable:    6000x00 kB\n",
        "MemTotal:       16000000 MB\nMemAvailable:    6000000 kB\n",
        "",
    };
    for (const QByteArray& text : broken) {
        Tree t;
        t.write("proc/meminfo", text);
        EXPECT_FALSE(SystemReader::memory(t.root())) << text.constData();
    }
}

TEST(SystemReaderTest, DiskOfAFolderAndOfNothing)
{
    Tree tree;
    const auto disk = SystemReader::disk(tree.root());
    ASSERT_TRUE(disk);
    EXPECT_GT(disk->total, 0);
    // Used and free add up to the total because the total leaves out the blocks reserved for root.
    EXPECT_DOUBLE_EQ(disk->used + disk->free, disk->total);
    EXPECT_FALSE(SystemReader::disk(tree.root() + "/missing"));
}

TEST(SystemReaderTest, DiskLeavesRootsReserveOutAsDfDoes)
{
    // 1000 blocks of 4096 bytes, 700 free of which 650 are open to users: df says 300 used,
    // 650 available, 32 % (300 of 950).
    const auto reserved = SystemReader::diskFromBlocks(1000, 700, 650, 4096);
    EXPECT_DOUBLE_EQ(reserved.used, 300 * 4096.0);
    EXPECT_DOUBLE_EQ(reserved.free, 650 * 4096.0);
    EXPECT_DOUBLE_EQ(reserved.total, 950 * 4096.0);
    // 980 blocks are used and none is open to users, so the total is 980 too and the 20 reserved
    // blocks appear nowhere.
    const auto full = SystemReader::diskFromBlocks(1000, 20, 0, 4096);
    EXPECT_DOUBLE_EQ(full.used, full.total) << "only the reserve left: df says 100 %";

    // The machine's own file system against df, which shows the difference where root holds a
    // reserve; the two reads are apart, so others' writes may move the figures a little.
    Tree tree;
    QProcess df;
    // The figures are asked for in bytes, for the file system that holds the tree, so they compare
    // directly with disk() on the same path.
    df.start("df", { "-B1", "--output=used,avail", tree.root() });
    // waitForFinished() also returns false when the program could not be started, so a machine
    // without df skips the rest instead of failing.
    if (!df.waitForFinished(60000) || df.exitCode() != 0)
        GTEST_SKIP() << "no df";
    // The first line is df's header, so the second holds the figures; simplified() folds the
    // column padding so that the split yields exactly two fields.
    const QStringList fields = QString::fromUtf8(df.readAllStandardOutput()).split('\n').value(1).simplified().split(' ');
    ASSERT_EQ(fields.size(), 2);
    const double used = fields[0].toDouble();
    const double avail = fields[1].toDouble();
    const auto disk = SystemReader::disk(tree.root());
    ASSERT_TRUE(disk);
    // One percent of the space open to users is allowed for writes between the two reads.
    const double slack = (used + avail) / 100;
    EXPECT_NEAR(disk->used, used, slack);
    EXPECT_NEAR(disk->total, used + avail, slack);
    EXPECT_NEAR(disk->used / disk->total, used / (used + avail), 0.01);
}

// The device link decides, not the name: lo, docker0 and veth1a2b3c have none and drop out. An
// interface with one unreadable counter is left out whole, even though its other counter is fine.
TEST(SystemReaderTest, OnlyInterfacesBackedByADeviceCount)
{
    Tree tree;
    tree.interface("lo", false, "5000", "5000");
    tree.interface("wlp2s0", true, "8589934592", "1024"); // above 2^32
    tree.interface("eth0", true, "300", "400");
    tree.interface("docker0", false, "7", "7");
    tree.interface("veth1a2b3c", false, "9", "9");
    tree.interface("enp0s31f6", true, "12x", "1"); // unreadable counter: left out
    const QMap<QString, SystemReader::NetCounter> expected {
        { "eth0", { 300, 400 } },
        { "wlp2s0", { 8'589'934'592, 1024 } },
    };
    EXPECT_EQ(SystemReader::networkCounters(tree.root()), expected);
    EXPECT_TRUE(SystemReader::networkCounters(Tree().root()).isEmpty());
}

// Health is the full charge against the design figure, 45000000 of 50000000, so 90. Both flags are
// true with a charging battery and a mains supply online.
TEST(SystemReaderTest, BatteryOfALaptop)
{
    Tree tree;
    tree.supply("AC", { { "type", "Mains" }, { "online", "1" } });
    tree.supply("BAT0", { { "type", "Battery" }, { "scope", "System" }, { "capacity", "57" }, { "status", "Charging" },
                            { "energy_full", "45000000" }, { "energy_full_design", "50000000" }, { "cycle_count", "312" } });
    // A wireless mouse: listed as a battery, but not the machine's.
    tree.supply("hidpp_battery_0", { { "type", "Battery" }, { "scope", "Device" }, { "capacity", "5" }, { "status", "Discharging" } });
    EXPECT_EQ(SystemReader::battery(tree.root()), (BatteryInfo { 57, true, true, 90, 312 }));
}

// Health is a ratio, so charge figures serve as well as energy: 4000 of 5000 is 80. A battery
// without a scope counts as the machine's own, and one without a capacity reading gives no battery
// at all. Missing health figures or cycle count leave just those fields empty.
TEST(SystemReaderTest, BatteryVariants)
{
    struct Case {
        const char* name;
        QMap<QString, QMap<QString, QByteArray>> supplies;
        std::optional<BatteryInfo> expected;
    };
    const Case cases[] = {
        { "charge instead of energy, unplugged",
            { { "ACAD", { { "type", "Mains" }, { "online", "0" } } },
                { "BAT1", { { "type", "Battery" }, { "capacity", "20" }, { "status", "Discharging" }, { "charge_full", "4000" },
                              { "charge_full_design", "5000" } } } },
            BatteryInfo { 20, false, false, 80, std::nullopt } },
        { "no capacity figures", { { "BAT0", { { "type", "Battery" }, { "capacity", "100" }, { "status", "Full" } } } },
            BatteryInfo { 100, false, false, std::nullopt, std::nullopt } },
        { "a desktop with a UPS", { { "ups", { { "type", "UPS" }, { "capacity", "100" } } } }, std::nullopt },
        { "only a mouse", { { "mouse", { { "type", "Battery" }, { "scope", "Device" }, { "capacity", "40" } } } }, std::nullopt },
        { "no charge reading", { { "BAT0", { { "type", "Battery" }, { "status", "Unknown" } } } }, std::nullopt },
        { "nothing", {}, std::nullopt },
    };
    for (const Case& c : cases) {
        Tree tree;
        for (auto it = c.supplies.begin(); it != c.supplies.end(); ++it)
            tree.supply(it.key(), it.value());
        EXPECT_EQ(SystemReader::battery(tree.root()), c.expected) << c.name;
    }
}

TEST(SystemReaderTest, Uptime)
{
    Tree tree;
    tree.write("proc/uptime", "273600.57 1000000.00\n");
    // The fraction is dropped, not rounded: 273600.57 would round to 273601.
    EXPECT_EQ(SystemReader::uptime(tree.root()), 273600.0);
    tree.write("proc/uptime", "garbage\n");
    EXPECT_EQ(SystemReader::uptime(tree.root()), std::nullopt);
}

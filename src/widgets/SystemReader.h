#pragma once

#include "widgets/BatteryInfo.h"
#include "widgets/CPUTicks.h"

#include <QMap>
#include <QString>
#include <cstdint>
#include <optional>

// Readers of the machine's state for the system monitor. Each reads under a root folder ("/" on
// the machine itself, a fixture tree in tests) and gives no result rather than failing.
namespace SystemReader {

struct Memory {
    double used = 0;
    double total = 0;
};

struct Disk {
    double used = 0;
    double total = 0;
    double free = 0;
};

// Bytes received and sent by one interface since it came up.
struct NetCounter {
    uint64_t rx = 0;
    uint64_t tx = 0;

    bool operator==(const NetCounter&) const = default;
};

// All processors' ticks from /proc/stat.
std::optional<CPUTicks> cpuTicks(const QString& root = QStringLiteral("/"));
// Memory in use (all but what is available) and installed, in bytes, from /proc/meminfo.
std::optional<Memory> memory(const QString& root = QStringLiteral("/"));
// The file system holding path: used, total and free to ordinary users, in bytes.
std::optional<Disk> disk(const QString& path = QStringLiteral("/"));
// What the disk row shows from a file system's block counts, as df reports it: blocks reserved
// for root are neither used nor available, so used is what is taken and the total is used plus
// available, which makes used / total df's percentage.
Disk diskFromBlocks(double blocks, double free, double available, double blockSize);
// The counters of the physical network interfaces (those backed by a device), by name; empty
// when none can be read.
QMap<QString, NetCounter> networkCounters(const QString& root = QStringLiteral("/"));
// The machine's own battery; none without one that reports its charge. Batteries of attached
// devices (mice, keyboards) and UPSs do not count.
std::optional<BatteryInfo> battery(const QString& root = QStringLiteral("/"));
// Seconds since boot.
std::optional<double> uptime(const QString& root = QStringLiteral("/"));

} // namespace SystemReader

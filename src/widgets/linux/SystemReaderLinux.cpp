/*
 * Reads processor, memory, network, battery and uptime figures from the kernel's text files, and
 * disk space through statvfs. The file readers take a root folder and look for proc and sys below
 * it, so they can be pointed at another tree. Nothing is kept between calls: each one opens its
 * files afresh and returns the values of that moment. Small helpers turn text into numbers and
 * give no value for a missing or malformed file, which the callers pass on or handle field by
 * field.
 */
#include "widgets/SystemReader.h"

#include "widgets/StatsMath.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <charconv>
#include <limits>
#include <string_view>
#include <sys/statvfs.h>

namespace SystemReader {

namespace {

// A file below root; small files only (the kernel's own, which it writes in one go).
std::optional<QByteArray> readFile(const QString& root, const QString& relative)
{
    QFile file(QDir(root).filePath(relative));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Files under proc usually report a size of zero, so the read is bounded by a fixed limit and
    // not by the file's size.
    return file.read(64 * 1024);
}

// The text of a one-line attribute file, without its line end.
std::optional<QByteArray> attribute(const QString& folder, const char* name)
{
    QFile file(folder + u'/' + QLatin1StringView(name));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.read(256).trimmed();
}

// Accepts plain decimal digits and nothing else. A sign, a space, trailing text such as "12 kB" or
// a number beyond 64 bits gives no value instead of a partly read one.
std::optional<uint64_t> parseU64(std::string_view text)
{
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

std::optional<uint64_t> parseU64(const QByteArray& text)
{
    return parseU64(std::string_view(text.constData(), size_t(text.size())));
}

std::optional<uint64_t> numberAttribute(const QString& folder, const char* name)
{
    const auto text = attribute(folder, name);
    return text ? parseU64(*text) : std::nullopt;
}

// A count that fits a signed int, as the battery record keeps them.
std::optional<int> intAttribute(const QString& folder, const char* name)
{
    const auto n = numberAttribute(folder, name);
    // The range is checked before the cast, as a larger number would not keep its value in an int.
    if (!n || *n > uint64_t(std::numeric_limits<int>::max()))
        return std::nullopt;
    return int(*n);
}

// "MemTotal:       16318480 kB" -> bytes.
std::optional<double> meminfoBytes(const QByteArray& text, const QByteArray& key)
{
    for (const QByteArray& line : text.split('\n')) {
        // The colon is part of the match, so that a key does not also match a longer name that
        // begins with it.
        if (!line.startsWith(key + ':'))
            continue;
        // simplified() folds the padding into single spaces, so the example splits into "16318480"
        // and "kB" and gives 16318480 * 1024 = 16710123520 bytes. A unit other than kB is refused,
        // because the factor would be wrong for it.
        const QList<QByteArray> parts = line.mid(key.size() + 1).simplified().split(' ');
        const auto kb = parseU64(parts.value(0));
        if (!kb || (parts.size() > 1 && parts[1] != "kB"))
            return std::nullopt;
        return double(*kb) * 1024;
    }
    return std::nullopt;
}

} // namespace

std::optional<CPUTicks> cpuTicks(const QString& root)
{
    QFile file(QDir(root).filePath(QStringLiteral("proc/stat")));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The first line sums all processors: cpu user nice system idle iowait irq softirq steal …
    const QList<QByteArray> fields = file.readLine(4096).simplified().split(' ');
    // At least the name and four counters are needed. The exact comparison also refuses a line for
    // a single processor, such as "cpu0".
    if (fields.size() < 5 || fields[0] != "cpu")
        return std::nullopt;
    uint64_t t[8] = {};
    // Counters missing at the end of the line stay zero. Those after the eighth are guest times,
    // which the kernel already includes in user and nice, so adding them would count them twice.
    for (int i = 0; i < 8 && i + 1 < fields.size(); ++i) {
        const auto n = parseU64(fields[i + 1]);
        if (!n)
            return std::nullopt;
        t[i] = *n;
    }
    const auto [user, nice, system, idle, iowait, irq, softirq, steal] = t;
    // Waiting for the disk counts as idle. "cpu 100 5 50 800 20 3 2 0" gives 160 busy and 820 idle
    // ticks. Both are running totals, so a load figure needs the difference between two readings.
    return CPUTicks { user + nice + system + irq + softirq + steal, idle + iowait };
}

std::optional<Memory> memory(const QString& root)
{
    const auto text = readFile(root, QStringLiteral("proc/meminfo"));
    if (!text)
        return std::nullopt;
    const auto total = meminfoBytes(*text, "MemTotal");
    const auto available = meminfoBytes(*text, "MemAvailable");
    if (!total || !available)
        return std::nullopt;
    // Used memory is what is not available, so cache the kernel can give back does not count as
    // used. The lower bound keeps the result from going negative.
    return Memory { std::max(*total - *available, 0.0), *total };
}

std::optional<Disk> disk(const QString& path)
{
    struct statvfs s {};
    if (::statvfs(QFile::encodeName(path).constData(), &s) != 0)
        return std::nullopt;
    // The block counts are in units of f_frsize, not f_bsize. They become doubles before they are
    // multiplied, so the product cannot overflow an integer.
    return diskFromBlocks(double(s.f_blocks), double(s.f_bfree), double(s.f_bavail), double(s.f_frsize));
}

Disk diskFromBlocks(double blocks, double free, double available, double blockSize)
{
    const double used = std::max(blocks - free, 0.0) * blockSize;
    const double avail = std::max(available, 0.0) * blockSize;
    // The total is used plus available, which leaves out free blocks reserved for the superuser.
    // With 1000 blocks, 300 free and 250 available, 700 are used and the total is 950, so used and
    // available always add up to it.
    return Disk { used, used + avail, avail };
}

QMap<QString, NetCounter> networkCounters(const QString& root)
{
    QMap<QString, NetCounter> out;
    const QDir net(QDir(root).filePath(QStringLiteral("sys/class/net")));
    // A missing folder lists no entries, so the result is then an empty map and not an error.
    for (const QString& name : net.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString folder = net.filePath(name);
        // Loopback, bridges, tunnels and virtual pairs have no device behind them.
        if (!QFileInfo::exists(folder + QStringLiteral("/device")))
            continue;
        const QString stats = folder + QStringLiteral("/statistics");
        const auto rx = numberAttribute(stats, "rx_bytes");
        const auto tx = numberAttribute(stats, "tx_bytes");
        // An interface is listed only with both counters; a missing one is not passed off as zero.
        if (rx && tx)
            out.insert(name, { *rx, *tx });
    }
    return out;
}

std::optional<BatteryInfo> battery(const QString& root)
{
    const QDir supplies(QDir(root).filePath(QStringLiteral("sys/class/power_supply")));
    std::optional<BatteryInfo> info;
    bool onAC = false;
    // Sorting by name gives the folders a fixed order, so which battery comes last does not vary
    // between calls.
    for (const QString& name : supplies.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString folder = supplies.filePath(name);
        const QByteArray type = attribute(folder, "type").value_or(QByteArray());
        if (type == "Mains") {
            // One connected supply is enough, and a later one that is offline does not undo it. A
            // missing "online" file compares unequal and counts as offline.
            onAC = onAC || attribute(folder, "online") == QByteArray("1");
            continue;
        }
        // A mouse's or keyboard's battery has the scope "Device"; the machine's own has none or "System".
        if (type != "Battery" || attribute(folder, "scope") == QByteArray("Device"))
            continue;
        BatteryInfo b;
        b.percent = intAttribute(folder, "capacity");
        b.charging = attribute(folder, "status") == QByteArray("Charging");
        auto full = numberAttribute(folder, "energy_full");
        auto design = numberAttribute(folder, "energy_full_design");
        // Some batteries report energy and others charge. Both values are replaced together, even
        // if one was found, because a ratio of energy to charge would mean nothing.
        if (!full || !design) {
            full = numberAttribute(folder, "charge_full");
            design = numberAttribute(folder, "charge_full_design");
        }
        const auto asDouble = [](std::optional<uint64_t> v) { return v ? std::optional<double>(double(*v)) : std::nullopt; };
        b.health = StatsMath::batteryHealth(asDouble(full), asDouble(design));
        b.cycles = intAttribute(folder, "cycle_count");
        // As with several batteries elsewhere, the last one read is the one shown.
        info = b;
    }
    // A battery without a readable percentage counts as none. The other fields may stay empty
    // without the record being dropped.
    if (!info || !info->percent)
        return std::nullopt;
    // Set after the loop because a mains supply may be listed after the battery.
    info->onAC = onAC;
    return info;
}

std::optional<double> uptime(const QString& root)
{
    const auto text = readFile(root, QStringLiteral("proc/uptime"));
    if (!text)
        return std::nullopt;
    // "12345.67 54321.00": whole seconds are enough for the card.
    const QByteArray first = text->simplified().split(' ').value(0);
    // Only the digits before the point are parsed, so "12345.67" gives 12345; a number without a
    // point is taken whole. An empty file leaves empty text, which parses to no value.
    const auto whole = parseU64(std::string_view(first.constData(), size_t(first.indexOf('.') < 0 ? first.size() : first.indexOf('.'))));
    return whole ? std::optional<double>(double(*whole)) : std::nullopt;
}

} // namespace SystemReader

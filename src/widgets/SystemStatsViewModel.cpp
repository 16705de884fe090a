/*
 * Samples the machine on a timer and turns running totals into rates. Each tick reads processor,
 * memory, disk, network and battery, stores the figures and then emits changed once, so listeners
 * see one complete sample. Processor load and network rates need an earlier sample, which tick
 * keeps for the next one and stop discards.
 */
#include "widgets/SystemStatsViewModel.h"

#include "platform/Clock.h"
#include "widgets/StatsMath.h"

namespace {

// The increase of a byte counter; a counter that went back (the interface was reset) adds nothing.
uint64_t increase(uint64_t previous, uint64_t current)
{
    return current >= previous ? current - previous : 0;
}

// Drops the oldest values from the front beyond the limit: with a limit of 40, the 41st value
// pushes out the first.
void append(QList<double>& history, double value, qsizetype limit)
{
    history.append(value);
    if (history.size() > limit)
        history.remove(0, history.size() - limit);
}

} // namespace

SystemStatsViewModel::SystemStatsViewModel(QString root, QString diskPath, QObject* parent)
    : QObject(parent)
    , m_root(std::move(root))
    , m_diskPath(std::move(diskPath))
{
    m_timer.setInterval(kIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &SystemStatsViewModel::tick);
}

std::optional<double> SystemStatsViewModel::uptime() const
{
    return SystemReader::uptime(m_root);
}

void SystemStatsViewModel::start()
{
    if (m_timer.isActive())
        return;
    tick();
    m_timer.start();
}

// The last counters may stay, because tick ignores them while there is no last network time.
// Without the reset, the next rate would average over the whole pause.
void SystemStatsViewModel::stop()
{
    m_timer.stop();
    m_lastTicks.reset();
    m_lastNetTime.reset();
}

void SystemStatsViewModel::tick()
{
    // A failed reading leaves the previous figures in place; the same holds for memory and disk
    // below.
    if (const auto ticks = SystemReader::cpuTicks(m_root)) {
        m_cpu = StatsMath::cpuPercent(m_lastTicks, *ticks);
        m_lastTicks = ticks;
    }
    if (const auto memory = SystemReader::memory(m_root)) {
        m_memUsed = memory->used;
        m_memTotal = memory->total;
    }
    if (const auto disk = SystemReader::disk(m_diskPath)) {
        m_diskUsed = disk->used;
        m_diskTotal = disk->total;
        m_diskFree = disk->free;
    }

    const QDateTime now = platform::Clock::currentTime();
    auto counters = SystemReader::networkCounters(m_root);
    // The first tick after a start only records a baseline and adds nothing to the histories.
    if (m_lastNetTime) {
        // Uses the measured time, since timer ticks can come late: 3000 bytes in 1.5 s make 2000
        // per second. A clock that stood still or went back gives a rate of 0.
        const double dt = double(m_lastNetTime->msecsTo(now)) / 1000.0;
        uint64_t rx = 0;
        uint64_t tx = 0;
        for (auto it = counters.cbegin(); it != counters.cend(); ++it) {
            const auto previous = m_lastNet.constFind(it.key());
            // An interface that has just appeared has no baseline; counting its whole total would
            // show a false spike.
            if (previous == m_lastNet.cend())
                continue;
            rx += increase(previous->rx, it->rx);
            tx += increase(previous->tx, it->tx);
        }
        m_down = dt > 0 ? double(rx) / dt : 0;
        m_up = dt > 0 ? double(tx) / dt : 0;
        append(m_downHistory, m_down, kHistory);
        append(m_upHistory, m_up, kHistory);
    }
    m_lastNet = std::move(counters);
    m_lastNetTime = now;

    // Assigned even when empty, so a battery that is gone disappears from the figures.
    m_battery = SystemReader::battery(m_root);
    emit changed();
}

/*
 * Puts reads and writes of the output volume on one serial queue, so they run in order and the
 * caller does not wait for them. The last known level and the pending write are shared between
 * threads under g_mutex.
 */
#include "media/SystemVolume.h"

#include "media/SystemLevelLogic.h"
#include "platform/OutputVolume.h"
#include "platform/Platform.h"
#include "platform/RunThenCallback.h"
#include "platform/SerialQueue.h"

#include <mutex>
#include <utility>

namespace SystemVolume {

namespace {

platform::SerialQueue& soundServer()
{
    return platform::SerialQueue::named(QStringLiteral("orvinta.volume"));
}

std::mutex g_mutex;
// The level of the latest answer or write.
std::optional<double> g_lastKnown;
// The latest value asked for and not yet handed to the sound server.
std::optional<double> g_pendingWrite;

} // namespace

void read(QObject* context, std::function<void(std::optional<double>)> answer)
{
    platform::runThenCallback(
        soundServer(),
        [] {
            const std::optional<double> level = platform::Platform::get<platform::OutputVolume>().get();
            std::lock_guard lock(g_mutex);
            g_lastKnown = level;
            return level;
        },
        context, std::move(answer));
}

void write(double volume)
{
    {
        std::lock_guard lock(g_mutex);
        g_lastKnown = SystemLevelLogic::clamp(volume);
        // A waiting job will pick up the newer value: 0.2, 0.3 and 0.4 asked for before it runs
        // lead to a single write of 0.4.
        const bool queued = g_pendingWrite.has_value();
        g_pendingWrite = SystemLevelLogic::clamp(volume);
        if (queued)
            return;
    }
    soundServer().async([] {
        std::optional<double> latest;
        {
            std::lock_guard lock(g_mutex);
            // Emptying the slot before the slow call lets a value that arrives meanwhile queue its
            // own job. The lock is released first, so write and lastKnown never wait for the sound
            // server.
            latest = std::exchange(g_pendingWrite, std::nullopt);
        }
        if (latest)
            platform::Platform::get<platform::OutputVolume>().set(*latest);
    });
}

std::optional<double> lastKnown()
{
    std::lock_guard lock(g_mutex);
    return g_lastKnown;
}

} // namespace SystemVolume

#include "media/SystemVolume.h"

#include "media/SystemLevelLogic.h"
#include "platform/MainQueue.h"
#include "platform/OutputVolume.h"
#include "platform/Platform.h"
#include "platform/SerialQueue.h"

#include <QPointer>
#include <mutex>
#include <utility>

namespace SystemVolume {

namespace {

platform::SerialQueue& soundServer()
{
    return platform::SerialQueue::named(QStringLiteral("orvinta.volume"));
}

// Main thread only.
std::optional<double> g_lastKnown;

std::mutex g_mutex;
// The latest value asked for and not yet handed to the sound server.
std::optional<double> g_pendingWrite;

} // namespace

void read(QObject* context, std::function<void(std::optional<double>)> answer)
{
    soundServer().async([guard = QPointer<QObject>(context), answer = std::move(answer)] {
        const std::optional<double> level = platform::Platform::get<platform::OutputVolume>().get();
        platform::MainQueue::async([guard, answer, level] {
            g_lastKnown = level;
            if (guard)
                answer(level);
        });
    });
}

void write(double volume)
{
    g_lastKnown = SystemLevelLogic::clamp(volume);
    {
        std::lock_guard lock(g_mutex);
        const bool queued = g_pendingWrite.has_value();
        g_pendingWrite = SystemLevelLogic::clamp(volume);
        if (queued)
            return;
    }
    soundServer().async([] {
        std::optional<double> latest;
        {
            std::lock_guard lock(g_mutex);
            latest = std::exchange(g_pendingWrite, std::nullopt);
        }
        if (latest)
            platform::Platform::get<platform::OutputVolume>().set(*latest);
    });
}

std::optional<double> lastKnown()
{
    return g_lastKnown;
}

} // namespace SystemVolume

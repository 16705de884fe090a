#pragma once

#include "media/MediaBridge.h"
#include "support/TestEnvironment.h"

#include <QProcess>
#include <chrono>
#include <csignal>
#include <future>

namespace media_test {

// Runs a blocking call on another thread while this thread's event loop keeps serving the fake
// peers (D-Bus players, loopback servers) it talks to.
template <class F>
auto offMain(F f) -> decltype(f())
{
    auto future = std::async(std::launch::async, std::move(f));
    testing::orvinta::waitUntil(
        [&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 30000);
    return future.get();
}

inline QString realHelper()
{
    return testing::orvinta::binaryDir() + "/src/shell/orvinta-mediabridge";
}

// A player playing title as org.mpris.MediaPlayer2.<name> in a process of its own on the session
// bus, read through the real media bridge helper, which a test stops (SIGSTOP) and continues the
// way a hung player behaves. It is continued and ended with the test, and the helper path restored.
class PlayerProcess {
public:
    PlayerProcess(const QString& name, const QString& title)
    {
        MediaBridge::setHelperPath(realHelper());
        m_process.start(testing::orvinta::binaryDir() + "/tests/media/media_player_process", { name, title });
        m_ready = m_process.waitForStarted(5000)
            && testing::orvinta::waitUntil([&] { return m_process.canReadLine(); }, 10000)
            && m_process.readLine().trimmed() == "ready";
    }
    ~PlayerProcess()
    {
        resume();
        m_process.kill();
        m_process.waitForFinished(5000);
        MediaBridge::setHelperPath({});
    }
    bool ready() const { return m_ready; }
    bool stop() { return ::kill(pid_t(m_process.processId()), SIGSTOP) == 0; }
    bool resume() { return ::kill(pid_t(m_process.processId()), SIGCONT) == 0; }

private:
    QProcess m_process;
    bool m_ready = false;
};

} // namespace media_test

#pragma once

#include "support/TestEnvironment.h"

#include <QFile>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unistd.h>
#include <utility>

namespace testing::orvinta {

// Runs work on a thread of its own while this thread's event loop keeps going, and gives its
// result when it ends within timeoutMs; none when it does not. Work that overruns is left behind
// (blocked on a pipe, say): the test fails instead of hanging until CTest's timeout. Work must own
// everything it uses, since the test may be gone before it ends.
template <class Work>
auto endsWithin(int timeoutMs, Work work) -> std::optional<decltype(work())>
{
    using Result = decltype(work());
    auto promise = std::make_shared<std::promise<Result>>();
    std::future<Result> future = promise->get_future();
    std::thread([promise, work = std::move(work)]() mutable { promise->set_value(work()); }).detach();
    if (!waitUntil([&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, timeoutMs))
        return std::nullopt;
    return future.get();
}

// Runs rescue on a thread of its own unless disarmed within timeoutMs: what lets a test that would
// hang for good go on, and fail.
class Watchdog {
public:
    Watchdog(std::function<void()> rescue, int timeoutMs)
        : m_thread([this, rescue = std::move(rescue), timeoutMs] {
            std::unique_lock lock(m_mutex);
            if (m_disarmed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_done; }))
                return;
            m_rescued = true;
            lock.unlock();
            rescue();
        })
    {
    }
    ~Watchdog() { disarm(); }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    // True when the rescue had to run.
    bool disarm()
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_disarmed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        return m_rescued;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_disarmed;
    bool m_done = false;
    bool m_rescued = false;
    std::thread m_thread;
};

// For a read that would block the main thread on the named pipe at path: unless disarmed within
// timeoutMs, it opens the pipe's other end and closes it again, which ends any reader's wait with
// an empty read. The test goes on, and disarm() says the rescue was needed.
class PipeRescue : public Watchdog {
public:
    PipeRescue(QString path, int timeoutMs)
        : Watchdog(
            [path = std::move(path)] {
                // Non-blocking: with no reader there, nothing waits to be let go.
                const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0)
                    ::close(fd);
            },
            timeoutMs)
    {
    }
};

} // namespace testing::orvinta

#pragma once

#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace platform {

// A named FIFO queue with one worker thread: work runs one item at a time, in the order given.
// The worker starts with the first work and goes once it has been idle for idleExpiry; the next
// work starts another.
class SerialQueue {
public:
    static constexpr std::chrono::milliseconds kIdleExpiry { 2000 };
    // Its worker thread carries the queue's name, cut to the length the system keeps.
    static constexpr int kThreadNameLength = 15;

    explicit SerialQueue(QString name, std::chrono::milliseconds idleExpiry = kIdleExpiry);
    ~SerialQueue(); // runs what is queued, then stops the worker
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void async(std::function<void()> work);
    // Runs work on the queue and waits for it; must not be called from the queue itself.
    void sync(std::function<void()> work);
    // Waits until everything queued so far has run.
    void waitUntilIdle();
    bool isCurrent() const;
    // Items queued or running.
    int pending() const;
    const QString& name() const { return m_name; }

    // The process-wide queue of this name, made on first use. When the application object is
    // destroyed, each such queue finishes its work and stops.
    static SerialQueue& named(const QString& name);

private:
    void run();

    QString m_name;
    const std::chrono::milliseconds m_idleExpiry;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_items;
    bool m_busy = false;
    bool m_stopping = false;
    bool m_running = false;
    std::thread m_worker;
    std::atomic<std::thread::id> m_workerId;
};

} // namespace platform

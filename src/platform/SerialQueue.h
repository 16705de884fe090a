#pragma once

#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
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
    // At quit, a queue whose work has not moved on for this long is blocked: left behind, not joined.
    static constexpr std::chrono::milliseconds kQuitGrace { 1000 };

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
    // destroyed, each such queue finishes its work and stops; one whose worker is blocked (on a
    // pipe, a peer, a read without end) is left behind, still running, and quitting goes on.
    static SerialQueue& named(const QString& name);

    // True once the program has begun to stop its queues: long work may stop early, its result
    // going unused.
    static bool quitting();

private:
    friend void stopNamedQueues();

    void run();
    // Lets the worker run what is queued and stop, waiting while each item ends within grace of
    // the one before; false when it did not, and then the worker is left running.
    bool stopWithin(std::chrono::milliseconds grace);

    QString m_name;
    const std::chrono::milliseconds m_idleExpiry;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    // Told when an item ends and when the worker leaves.
    std::condition_variable m_progress;
    std::uint64_t m_finished = 0;
    std::deque<std::function<void()>> m_items;
    bool m_busy = false;
    bool m_stopping = false;
    bool m_running = false;
    std::thread m_worker;
    std::atomic<std::thread::id> m_workerId;
};

} // namespace platform

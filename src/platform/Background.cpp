#include "platform/Background.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace platform {

namespace {

std::atomic<bool> s_quitting { false };
// Set on the pool's threads while they run a job.
thread_local bool t_onPool = false;

QThreadPool& pool()
{
    // Never destroyed: destroying a pool waits for its work, and quitting must not.
    static QThreadPool* threads = [] {
        auto* p = new QThreadPool;
        // A program at rest all day keeps no idle threads.
        p->setExpiryTimeout(2000);
        p->setMaxThreadCount(6);
        if (auto* app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, [] { s_quitting = true; });
        return p;
    }();
    return *threads;
}

// The long work still running. Never destroyed: its threads may outlive the program's statics.
struct LongWork {
    std::mutex mutex;
    std::condition_variable idle;
    int running = 0;
};

LongWork& longWork()
{
    static auto* work = new LongWork;
    return *work;
}

void waitForLongWork()
{
    LongWork& l = longWork();
    std::unique_lock lock(l.mutex);
    l.idle.wait(lock, [&] { return l.running == 0; });
}

} // namespace

namespace Background {

void start(std::function<void()> work)
{
    pool().start([work = std::move(work)] {
        t_onPool = true;
        work();
        t_onPool = false;
    });
}

bool quitting()
{
    return s_quitting.load(std::memory_order_relaxed);
}

void waitForIdle()
{
    // Either kind of work may start the other.
    do {
        pool().waitForDone();
        waitForLongWork();
    } while (!pool().waitForDone(0));
}

void startLong(std::function<void()> work)
{
    LongWork& l = longWork();
    {
        std::lock_guard lock(l.mutex);
        ++l.running;
    }
    std::thread([work = std::move(work), &l]() mutable {
        work();
        // What the work held goes before it counts as done.
        work = nullptr;
        std::lock_guard lock(l.mutex);
        if (--l.running == 0)
            l.idle.notify_all();
    }).detach();
}

BlockingWait::BlockingWait()
    : m_released(t_onPool)
{
    if (m_released)
        pool().releaseThread();
}

BlockingWait::~BlockingWait()
{
    if (m_released)
        pool().reserveThread();
}

} // namespace Background

} // namespace platform

#include "platform/Background.h"

#include "platform/QuitSaves.h"

#include <QThreadPool>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace platform {

namespace {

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

void save(QString what, std::function<bool()> work)
{
    // Counted from now, not from when a thread takes it: a save still waiting for its turn is due.
    auto counted = std::make_shared<QuitSaves::Save>(std::move(what));
    pool().start([counted = std::move(counted), work = std::move(work)] {
        t_onPool = true;
        if (work())
            counted->succeeded();
        t_onPool = false;
    });
}

bool quitting()
{
    return QuitSaves::begun();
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

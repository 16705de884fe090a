#include "platform/Background.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <atomic>

namespace platform {

namespace {

std::atomic<bool> s_quitting { false };

QThreadPool& pool()
{
    // Never destroyed: destroying a pool waits for its work, and quitting must not.
    static QThreadPool* threads = [] {
        auto* p = new QThreadPool;
        // A program at rest all day keeps no idle threads.
        p->setExpiryTimeout(2000);
        p->setMaxThreadCount(4);
        if (auto* app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, [] { s_quitting = true; });
        return p;
    }();
    return *threads;
}

} // namespace

namespace Background {

void start(std::function<void()> work)
{
    pool().start(std::move(work));
}

bool quitting()
{
    return s_quitting.load(std::memory_order_relaxed);
}

void waitForIdle()
{
    pool().waitForDone();
}

} // namespace Background

BackgroundWork::BackgroundWork()
    : m_pending(std::make_shared<Pending>())
{
}

BackgroundWork::~BackgroundWork()
{
    m_pending->waitUntilNone();
}

void BackgroundWork::Pending::add()
{
    std::lock_guard lock(mutex);
    ++count;
}

void BackgroundWork::Pending::remove()
{
    std::lock_guard lock(mutex);
    if (--count == 0)
        none.notify_all();
}

void BackgroundWork::Pending::waitUntilNone()
{
    std::unique_lock lock(mutex);
    none.wait(lock, [this] { return count == 0; });
}

} // namespace platform

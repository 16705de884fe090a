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
        p->setMaxThreadCount(6);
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

} // namespace platform

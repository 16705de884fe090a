#include "platform/Background.h"

#include "platform/QuitSaves.h"

#include <QThreadPool>
#include <memory>

namespace platform {

namespace {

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

} // namespace

namespace Background {

void start(std::function<void()> work)
{
    pool().start(std::move(work));
}

void save(QString what, std::function<bool()> work)
{
    // Counted from now, not from when a thread takes it: a save still waiting for its turn is due.
    auto counted = std::make_shared<QuitSaves::Save>(std::move(what));
    pool().start([counted = std::move(counted), work = std::move(work)] {
        if (work())
            counted->succeeded();
    });
}

bool quitting()
{
    return QuitSaves::begun();
}

void waitForIdle()
{
    pool().waitForDone();
}

} // namespace Background

} // namespace platform

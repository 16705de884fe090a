#pragma once

#include "platform/MainQueue.h"
#include "platform/SerialQueue.h"

#include <QObject>
#include <QThreadPool>
#include <utility>

namespace platform {

// Runs work on queue, then done with its result on the main thread, unless context is gone by
// then. Called on the main thread. Work must not use its caller: the caller may be gone first.
template <class Work, class Done>
void runThenCallback(SerialQueue& queue, Work work, QObject* context, Done done)
{
    queue.async([work = std::move(work), back = MainQueue::callbackIn(context, std::move(done))]() mutable {
        back(work());
    });
}

// As above, on a pool of threads.
template <class Work, class Done>
void runThenCallback(QThreadPool& pool, Work work, QObject* context, Done done)
{
    pool.start([work = std::move(work), back = MainQueue::callbackIn(context, std::move(done))]() mutable {
        back(work());
    });
}

} // namespace platform

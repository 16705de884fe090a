#pragma once

#include "platform/Background.h"
#include "platform/MainQueue.h"
#include "platform/SerialQueue.h"

#include <QObject>
#include <QString>
#include <QThreadPool>
#include <utility>

namespace platform {

namespace detail {

// work, then done with its result on the main thread, unless the program has begun to quit.
template <class Work, class Done>
auto backUnlessQuitting(Work work, QObject* context, Done done)
{
    return [work = std::move(work), back = MainQueue::callbackIn(context, std::move(done))]() mutable {
        auto result = work();
        if (!Background::quitting())
            back(std::move(result));
    };
}

} // namespace detail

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

// As above, on the background pool that quitting never waits for: the place for reads of files
// someone else can put in place. Once the program has begun to quit, done is not called.
template <class Work, class Done>
void runThenCallback(Work work, QObject* context, Done done)
{
    Background::start(detail::backUnlessQuitting(std::move(work), context, std::move(done)));
}

// As above, for a save: quitting waits for it within its bound and names what when it cannot
// (Background::save). work returns whether it saved, and what done is called with.
template <class Work, class Done>
void saveThenCallback(QString what, Work work, QObject* context, Done done)
{
    Background::save(std::move(what), [work = std::move(work), back = MainQueue::callbackIn(context, std::move(done))]() mutable {
        auto [saved, result] = work();
        if (!Background::quitting())
            back(std::move(result));
        return saved;
    });
}

// As above, on a thread of its own (Background::startLong): the place for work that may block for
// long, such as waiting on a child process.
template <class Work, class Done>
void runLongThenCallback(Work work, QObject* context, Done done)
{
    Background::startLong(detail::backUnlessQuitting(std::move(work), context, std::move(done)));
}

} // namespace platform

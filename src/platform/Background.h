#pragma once

#include "platform/MainQueue.h"

#include <QObject>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace platform::Background {

// Runs work on a pool of threads of its own that quitting never waits for: whatever still runs
// when the program ends is dropped with it. Reads of the user's files go here.
void start(std::function<void()> work);

// True once the program has begun to quit: long work may stop early, its result going unused.
bool quitting();

// Waits until no work runs or waits to run; for tests, whose objects must outlive the work.
void waitForIdle();

} // namespace platform::Background

namespace platform {

// Work handed to the background on behalf of one owner: each piece hands its result back on the
// main thread only while its context lives, and the owner's end waits for the pieces still
// running or waiting to run, so none uses the owner once it is gone. The shared services live as
// long as the program, so quitting never waits here.
class BackgroundWork {
public:
    BackgroundWork();
    ~BackgroundWork();
    BackgroundWork(const BackgroundWork&) = delete;
    BackgroundWork& operator=(const BackgroundWork&) = delete;

    template <class T>
    void run(std::function<T()> work, QObject* context, std::function<void(T)> done)
    {
        auto pending = m_pending;
        pending->add();
        Background::start(
            [pending, work = std::move(work), back = MainQueue::callbackIn(context, std::move(done))]() mutable {
                T result = work();
                if (!Background::quitting())
                    back(std::move(result));
                pending->remove();
            });
    }

private:
    struct Pending {
        void add();
        void remove();
        void waitUntilNone();

        std::mutex mutex;
        std::condition_variable none;
        int count = 0;
    };

    std::shared_ptr<Pending> m_pending;
};

} // namespace platform

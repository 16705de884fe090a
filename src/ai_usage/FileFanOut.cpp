#include "ai_usage/FileFanOut.h"

#include "platform/Background.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace FileFanOut {

namespace {

struct Shared {
    const std::function<void(size_t, int)>* work = nullptr;
    size_t count = 0;
    std::atomic<size_t> next { 0 };
    std::mutex mutex;
    std::condition_variable done;
    int running = 0;
    int started = 0;
    // Set once the caller has run out of items: helpers starting after it do nothing.
    bool closed = false;

    void drain(int worker)
    {
        for (size_t item = next++; item < count; item = next++)
            (*work)(item, worker);
    }
};

} // namespace

void run(size_t count, int helpers, const std::function<void(size_t item, int worker)>& work)
{
    auto shared = std::make_shared<Shared>();
    shared->work = &work;
    shared->count = count;
    const int wanted = int(std::min<size_t>(size_t(std::max(helpers, 0)), count > 0 ? count - 1 : 0));
    for (int i = 0; i < wanted; ++i) {
        platform::Background::startLong([shared] {
            int worker;
            {
                std::lock_guard lock(shared->mutex);
                if (shared->closed)
                    return;
                ++shared->running;
                worker = ++shared->started;
            }
            shared->drain(worker);
            std::lock_guard lock(shared->mutex);
            if (--shared->running == 0)
                shared->done.notify_all();
        });
    }
    shared->drain(0);
    std::unique_lock lock(shared->mutex);
    shared->closed = true;
    shared->done.wait(lock, [&] { return shared->running == 0; });
}

} // namespace FileFanOut

#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <type_traits>
#include <utility>

namespace platform::MainQueue {

// Runs fn on the main thread's event loop at a later turn; safe from any thread.
void async(std::function<void()> fn);

// Runs fn on the main thread after ms milliseconds, unless context is gone by then.
void after(int ms, QObject* context, std::function<void()> fn);

bool isMainThread();

// done, made ready for work that ends elsewhere: called from any thread, it runs on the main
// thread (at once when called there), and not at all once context is gone. Make it on the main
// thread, where context lives, so that the check of context never races its destruction.
template <class Done>
auto callbackIn(QObject* context, Done done)
{
    return [guard = QPointer<QObject>(context), done = std::move(done)](auto&&... args) mutable {
        if (isMainThread()) {
            if (guard)
                done(std::forward<decltype(args)>(args)...);
            return;
        }
        async([guard, done, ... kept = std::decay_t<decltype(args)>(std::forward<decltype(args)>(args))]() mutable {
            if (guard)
                done(std::move(kept)...);
        });
    };
}

} // namespace platform::MainQueue

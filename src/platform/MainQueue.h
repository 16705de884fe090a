#pragma once

#include <QObject>
#include <functional>

namespace platform::MainQueue {

// Runs fn on the main thread's event loop at a later turn; safe from any thread.
void async(std::function<void()> fn);

// Runs fn on the main thread after ms milliseconds, unless context is gone by then.
void after(int ms, QObject* context, std::function<void()> fn);

bool isMainThread();

} // namespace platform::MainQueue

#pragma once

#include <functional>

namespace platform::Background {

// Runs work on a pool of threads of its own that quitting never waits for: whatever still runs
// when the program ends is dropped with it. Reads of the user's files go here.
void start(std::function<void()> work);

// True once the program has begun to quit: long work may stop early, its result going unused.
bool quitting();

// Waits until no work runs or waits to run; for tests, whose objects must outlive the work.
void waitForIdle();

} // namespace platform::Background

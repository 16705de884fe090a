#pragma once

#include <QString>
#include <functional>

namespace platform::Background {

// Runs work on a pool of threads of its own that quitting never waits for: whatever still runs
// when the program ends is dropped with it. Reads of the user's files go here.
void start(std::function<void()> work);

// Runs a save on the same pool: quitting waits for it within its bound (QuitSaves), and names
// it on standard error when it cannot. what names it for the user ("the new reminder “Buy
// milk”"); work says whether it saved.
void save(QString what, std::function<bool()> work);

// True once the program has begun to quit: long work may stop early, its result going unused.
bool quitting();

// Waits until no work runs or waits to run; for tests, whose objects must outlive the work.
void waitForIdle();

} // namespace platform::Background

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

// Waits until no work runs or waits to run, long work included; for tests, whose objects must
// outlive the work.
void waitForIdle();

// Runs work that may block for long (a child process it waits on, a scan of many files, a read
// that may stall) on a thread of its own, never on the pool: however long it takes, the pool's
// short jobs (clipboard reads, thumbnails, saves) do not wait behind it. Quitting never waits for
// it either. The thread ends with the work, so nothing stays at rest.
void startLong(std::function<void()> work);

// Held around a wait that may be long (a child process waited on), on whatever thread it is: on a
// thread of the pool, the pool may run one more job meanwhile, so the wait costs only its own job
// even where it was started as a short one.
class BlockingWait {
public:
    BlockingWait();
    ~BlockingWait();
    BlockingWait(const BlockingWait&) = delete;
    BlockingWait& operator=(const BlockingWait&) = delete;

private:
    bool m_released = false;
};

} // namespace platform::Background

#pragma once

#include <cstddef>
#include <functional>

// Reads of many log files shared between the calling thread and helper threads: from the page
// cache, several threads read and parse faster than one. A scan may take long, so the helpers are
// long work of their own (Background::startLong), never slots of the background pool.
namespace FileFanOut {

// Calls work(item, worker) once for every item below count, on the calling thread and on up to
// helpers threads of their own, and returns when every call has returned. worker, below
// helpers + 1, tells apart the threads running at one time, so each can keep a buffer of its own.
// A helper that starts late finds nothing left and does nothing: the call never waits for one
// that has not begun.
void run(size_t count, int helpers, const std::function<void(size_t item, int worker)>& work);

} // namespace FileFanOut

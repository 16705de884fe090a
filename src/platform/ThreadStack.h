#pragma once

#include <QStringList>
#include <chrono>
#include <pthread.h>
#include <vector>

// Where another thread of the program is: the calls on its stack, for a report of what held it.
namespace platform::ThreadStack {

// Readies the taking: a signal handler of its own, and the unwinder loaded before any handler
// needs it. Once, before take.
void prepare();
// The return addresses on thread's stack, innermost first, taken by a signal that the thread
// handles itself; empty when it did not answer within wait (a thread stopped by a debugger, one
// blocking the signal). One taker at a time.
std::vector<void*> take(pthread_t thread, std::chrono::milliseconds wait);
// One name per address: the function where the program or a library names it, else the file and
// the offset in it.
QStringList describe(const std::vector<void*>& frames);

} // namespace platform::ThreadStack

#pragma once

#include <cstddef>

// For a process that lives for one large piece of work, such as converting one picture: its time
// goes largely to first touches of fresh memory, one page fault per 4 KiB page, and faults are
// dear under virtualisation.
namespace platform::ProcessMemory {

// Serves this process's allocations from one heap region of about `bytes`, backed by huge pages
// where the system grants them on request (transparent huge pages). Memory is not handed back
// before exit. Call first thing in main, before any other thread starts; does nothing where
// unsupported.
void preferHugePages(std::size_t bytes);

// Makes the next `bytes` of this process's allocations ready in one call: every block, on every
// thread, comes from the heap from now on, and that much of it is mapped up front, which costs a fraction of
// a fault per page. Memory is not handed back before exit. Does nothing where unsupported.
void prefaultHeap(std::size_t bytes);

// Hands the heap's free pages back to the system, for a long-lived process after a burst of work
// whose memory it has let go. Does nothing where unsupported.
void releaseFreeMemory();

} // namespace platform::ProcessMemory

#pragma once

#include <cstdint>

// Processor time since boot, summed over all processors, in clock ticks.
struct CPUTicks {
    uint64_t busy = 0;
    uint64_t idle = 0;

    bool operator==(const CPUTicks&) const = default;
};

#pragma once

#include "platform/HapticSink.h"

#include <vector>

namespace testing::orvinta {

// Remembers every tap it is asked to play.
class RecordingHapticSink : public platform::HapticSink {
public:
    void perform(platform::HapticPattern pattern) override { taps.push_back(pattern); }

    std::vector<platform::HapticPattern> taps;
};

} // namespace testing::orvinta

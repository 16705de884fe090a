#pragma once

#include <memory>

namespace platform {

// The feedback a tap asks for: a confirmation, an alignment (tab switches) or a level change
// (the panel opening, timer alerts).
enum class HapticPattern { Generic = 0, Alignment = 1, LevelChange = 2 };

// Plays one short physical tap. Linux desktops have no trackpad actuator to drive, so the
// default sink does nothing; tests install a sink that records taps.
class HapticSink {
public:
    virtual ~HapticSink() = default;
    virtual void perform(HapticPattern pattern) = 0;

    static std::shared_ptr<HapticSink> createDefault();
};

} // namespace platform

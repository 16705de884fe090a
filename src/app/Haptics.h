#pragma once

#include "platform/HapticSink.h"

// One short tap for actions that deserve a physical confirmation. Taps are off when the setting
// haptics_enabled is false, and a tap within 0.08 s of the last played one is dropped.
// Main thread only.
namespace Haptics {

// haptics_enabled, true when missing or not a Bool.
bool enabled();
void tap(platform::HapticPattern pattern);

} // namespace Haptics

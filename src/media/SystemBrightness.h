#pragma once

#include <optional>

// The built-in display's brightness, 0.0...1.0.
namespace SystemBrightness {

// Nothing on any failure (no built-in backlight, unreadable).
std::optional<double> get();
// Clamped to 0...1; does nothing without a built-in backlight.
void set(double brightness);

} // namespace SystemBrightness

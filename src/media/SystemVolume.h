#pragma once

#include <optional>

// The default audio output's level, 0.0...1.0.
namespace SystemVolume {

// Nothing on any failure (no sound server, no output).
std::optional<double> get();
// Clamped to 0...1; true when the system accepted the value.
bool set(double volume);

} // namespace SystemVolume

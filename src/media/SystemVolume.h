#pragma once

#include <QObject>
#include <functional>
#include <optional>

// The default audio output's level, 0.0...1.0. The sound server is asked on a thread of its own,
// each call bounded by a short time-out, so a server that hangs never holds up the panel.
namespace SystemVolume {

// answer runs on the main thread with the level, or nothing on any failure (no sound server, no
// output, no answer in time), unless context is gone by then.
void read(QObject* context, std::function<void(std::optional<double>)> answer);
// Clamped to 0...1. Values asked for while an earlier one is still being written replace each
// other: only the latest follows.
void write(double volume);
// The level of the latest answer or write, so that a card built later starts where the last one
// was; nothing before the first answer and after a failed one.
std::optional<double> lastKnown();

} // namespace SystemVolume

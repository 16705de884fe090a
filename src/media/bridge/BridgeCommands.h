#pragma once

#include <QString>

// The helper's requests. Each prints its answer as key=value lines on standard output.
namespace BridgeCommands {

// Runs the request of this name; false for an unknown name.
bool run(const QString& name);

} // namespace BridgeCommands

#pragma once

#include "app/Tool.h"

// Today's Claude Code activity: "coding_tracker_tool", "Claude".
namespace CodingSessionTrackerTool {
AnyTool make();
}

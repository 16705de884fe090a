#pragma once

#include "app/Tool.h"

// The display brightness card: "brightness_tool", "Brightness".
namespace BrightnessTool {
AnyTool make();
}

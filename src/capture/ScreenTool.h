#pragma once

#include "app/Tool.h"

// The screen capture tab: "screen_tool", "Screen Utilities".
namespace ScreenTool {
AnyTool make();
}

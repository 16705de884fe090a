#pragma once

#include "app/Tool.h"

// Screen time: "usage_tool", "Screen Time".
namespace UsageTool {
AnyTool make();
}

#pragma once

#include "app/Tool.h"

// The AI usage meters: "ai_usage_tool", "AI Usage".
namespace AIUsageTool {
AnyTool make();
}

#pragma once

#include "app/Tool.h"

// Website analytics: "analytics_tool", "Analytics".
namespace AnalyticsTool {
AnyTool make();
}

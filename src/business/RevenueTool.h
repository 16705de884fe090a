#pragma once

#include "app/Tool.h"

// Store revenue: "revenue_tool", "Sales".
namespace RevenueTool {
AnyTool make();
}

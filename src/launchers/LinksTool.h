#pragma once

#include "app/Tool.h"

// Web links and search with the in-panel preview: "web_tool", "Links".
namespace LinksTool {
AnyTool make();
}

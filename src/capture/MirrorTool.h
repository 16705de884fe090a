#pragma once

#include "app/Tool.h"

// The camera mirror tab: "mirror_tool", "Mirror".
namespace MirrorTool {
AnyTool make();
}

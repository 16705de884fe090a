#pragma once

#include "app/Tool.h"

// The output volume card: "volume_tool", "Volume".
namespace VolumeTool {
AnyTool make();
}

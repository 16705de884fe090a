#pragma once

#include "app/Tool.h"

// A single always-saved note whose first line can sit on the notch: "scratchpad_tool", "Scratchpad".
namespace ScratchpadTool {
AnyTool make();
}

#pragma once

#include "app/Tool.h"

// The shortcuts runner: "shortcuts_tool", "Shortcuts".
namespace ShortcutsTool {
AnyTool make();
}

#pragma once

#include "app/Tool.h"

// The clipboard history tab: "clipboard_tool", "Clipboard Manager".
namespace ClipboardTool {
AnyTool make();
}

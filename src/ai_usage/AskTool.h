#pragma once

#include "app/Tool.h"

// The chat with the local model: "ask_tool", "Ask Tova".
namespace AskTool {
AnyTool make();
}

#pragma once

#include "app/Tool.h"

// The teleprompter: "prompter_tool", "Teleprompter".
namespace PrompterTool {
AnyTool make();
}

#pragma once

#include "app/Tool.h"

// The to-do list: "todos_tool", "To-Dos".
namespace TodosTool {
AnyTool make();
}

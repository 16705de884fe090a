#pragma once

#include "app/Tool.h"

// The dot-matrix message for the closed notch: "message_tool", "Message".
namespace MessageTool {
AnyTool make();
}

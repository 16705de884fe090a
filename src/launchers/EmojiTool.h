#pragma once

#include "app/Tool.h"

// The emoji picker: "emoji_tool", "Emoji Picker".
namespace EmojiTool {
AnyTool make();
}

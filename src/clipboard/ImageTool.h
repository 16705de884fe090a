#pragma once

#include "app/Tool.h"

// The image converter tab: "image_tool", "Image Converter".
namespace ImageTool {
AnyTool make();
}

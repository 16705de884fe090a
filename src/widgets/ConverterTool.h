#pragma once

#include "app/Tool.h"

// The unit and currency converter: "converter_tool", "Unit Converter".
namespace ConverterTool {
AnyTool make();
}

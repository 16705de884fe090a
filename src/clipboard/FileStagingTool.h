#pragma once

#include "app/Tool.h"

// The file shelf tab: "staging_tool", "Shelf".
namespace FileStagingTool {
AnyTool make();
}

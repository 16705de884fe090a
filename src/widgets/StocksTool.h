#pragma once

#include "app/Tool.h"

// The stocks watch list: "stocks_tool", "Stocks".
namespace StocksTool {
AnyTool make();
}

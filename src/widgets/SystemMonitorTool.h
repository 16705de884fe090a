#pragma once

#include "app/Tool.h"

// The system monitor: "system_monitor_tool", "System Monitor".
namespace SystemMonitorTool {
AnyTool make();
}

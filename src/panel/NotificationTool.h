#pragma once

#include "app/Tool.h"

// Sends a typed text as a desktop notification: "notification_tool", "Notification".
namespace NotificationTool {
AnyTool make();
}

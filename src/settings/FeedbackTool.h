#pragma once

#include "app/Tool.h"

// The feedback mail draft: "feedback_tool", "Feedback".
namespace FeedbackTool {
AnyTool make();
}

#include "ai_usage/CodingSessionTrackerTool.h"

#include "ai_usage/ClaudeUsageService.h"
#include "ai_usage/ClaudeUsageView.h"

namespace CodingSessionTrackerTool {

AnyTool make()
{
    return { QStringLiteral("coding_tracker_tool"), QStringLiteral("Claude"),
        [](QWidget* parent) -> QWidget* { return new ClaudeUsageView(ClaudeUsageService::shared(), parent); } };
}

} // namespace CodingSessionTrackerTool

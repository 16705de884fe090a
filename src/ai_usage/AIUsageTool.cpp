#include "ai_usage/AIUsageTool.h"

#include "ai_usage/AIUsageService.h"
#include "ai_usage/AIUsageView.h"
#include "ai_usage/ClaudeUsageService.h"
#include "ai_usage/OpenRouterUsageService.h"
#include "platform/Defaults.h"

namespace AIUsageTool {

AnyTool make()
{
    return { QStringLiteral("ai_usage_tool"), QStringLiteral("AI Usage"), [](QWidget* parent) -> QWidget* {
                return new AIUsageView({ AIUsageService::shared(), ClaudeUsageService::shared(), OpenRouterUsageService::shared() },
                    platform::Defaults::shared(), browserOpener(), parent);
            } };
}

} // namespace AIUsageTool

#include "business/AnalyticsTool.h"

#include "business/AnalyticsService.h"
#include "business/AnalyticsView.h"
#include "business/GoogleAnalyticsService.h"
#include "platform/Defaults.h"
#include "platform/Pasteboard.h"
#include "platform/Platform.h"

namespace AnalyticsTool {

AnyTool make()
{
    return { QStringLiteral("analytics_tool"), QStringLiteral("Analytics"), [](QWidget* parent) -> QWidget* {
                return new AnalyticsView(AnalyticsService::shared(), GoogleAnalyticsService::shared(),
                    platform::Defaults::shared(), platform::Platform::get<platform::Pasteboard>(), parent);
            } };
}

} // namespace AnalyticsTool

/*
 * Wraps the screen-time view in a tool record whose factory builds a new view on the shared
 * service.
 */
#include "widgets/UsageTool.h"

#include "widgets/ScreenTimeService.h"
#include "widgets/UsageView.h"

namespace UsageTool {

AnyTool make()
{
    return { QStringLiteral("usage_tool"), QStringLiteral("Screen Time"),
        [](QWidget* parent) -> QWidget* { return new UsageView(ScreenTimeService::shared(), parent); } };
}

} // namespace UsageTool

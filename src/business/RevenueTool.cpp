/*
 * Describes the sales tool to the app by an id, a title and a factory that builds its view over
 * the shared services.
 */
#include "business/RevenueTool.h"

#include "business/RevenueService.h"
#include "business/RevenueView.h"
#include "platform/Defaults.h"
#include "widgets/RatesService.h"

namespace RevenueTool {

AnyTool make()
{
    return { QStringLiteral("revenue_tool"), QStringLiteral("Sales"), [](QWidget* parent) -> QWidget* {
                return new RevenueView(RevenueService::shared(), RatesService::shared(), platform::Defaults::shared(), parent);
            } };
}

} // namespace RevenueTool

/*
 * Supplies the tool's id, title and factory; each factory call makes a new view over the shared
 * service and settings.
 */
#include "widgets/StocksTool.h"

#include "platform/Defaults.h"
#include "widgets/StocksService.h"
#include "widgets/StocksView.h"

namespace StocksTool {

AnyTool make()
{
    return { QStringLiteral("stocks_tool"), QStringLiteral("Stocks"), [](QWidget* parent) -> QWidget* {
                return new StocksView(StocksService::shared(), platform::Defaults::shared(), parent);
            } };
}

} // namespace StocksTool

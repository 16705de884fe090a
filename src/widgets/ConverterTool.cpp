/*
 * Describes the converter as a tool, with a factory that builds each view on the shared rates and
 * settings.
 */
#include "widgets/ConverterTool.h"

#include "platform/Defaults.h"
#include "widgets/ConverterView.h"
#include "widgets/RatesService.h"

namespace ConverterTool {

AnyTool make()
{
    return { QStringLiteral("converter_tool"), QStringLiteral("Unit Converter"), [](QWidget* parent) -> QWidget* {
                return new ConverterView(RatesService::shared(), platform::Defaults::shared(), parent);
            } };
}

} // namespace ConverterTool

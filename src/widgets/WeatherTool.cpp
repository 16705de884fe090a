/*
 * Makes the weather tool's record; each view its factory builds works on the same shared view
 * model and shared settings.
 */
#include "widgets/WeatherTool.h"

#include "platform/Defaults.h"
#include "widgets/WeatherView.h"
#include "widgets/WeatherViewModel.h"

namespace WeatherTool {

AnyTool make()
{
    return { QStringLiteral("weather_tool"), QStringLiteral("Weather"), [](QWidget* parent) -> QWidget* {
                return new WeatherView(WeatherViewModel::shared(), platform::Defaults::shared(), parent);
            } };
}

} // namespace WeatherTool

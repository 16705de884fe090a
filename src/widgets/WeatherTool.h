#pragma once

#include "app/Tool.h"

// The forecast at the user's position: "weather_tool", "Weather".
namespace WeatherTool {
AnyTool make();
}

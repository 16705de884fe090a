/*
 * Describes the brightness card as a tool whose factory makes a new view over the shared theme
 * manager.
 */
#include "media/BrightnessTool.h"

#include "app/ThemeManager.h"
#include "media/BrightnessView.h"

namespace BrightnessTool {

AnyTool make()
{
    return { QStringLiteral("brightness_tool"), QStringLiteral("Brightness"),
        [](QWidget* parent) -> QWidget* { return new BrightnessView(ThemeManager::shared(), parent); } };
}

} // namespace BrightnessTool

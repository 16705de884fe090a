/*
 * Packs two strings and a factory into an AnyTool; each factory call builds a new VolumeView.
 */
#include "media/VolumeTool.h"

#include "app/ThemeManager.h"
#include "media/VolumeView.h"

namespace VolumeTool {

AnyTool make()
{
    return { QStringLiteral("volume_tool"), QStringLiteral("Volume"),
        [](QWidget* parent) -> QWidget* { return new VolumeView(ThemeManager::shared(), parent); } };
}

} // namespace VolumeTool

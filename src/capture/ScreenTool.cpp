#include "capture/ScreenTool.h"

#include "capture/CaptureService.h"
#include "capture/ScreenControlsView.h"
#include "platform/Defaults.h"

namespace ScreenTool {

AnyTool make()
{
    return { QStringLiteral("screen_tool"), QStringLiteral("Screen Utilities"), [](QWidget* parent) -> QWidget* {
                return new ScreenControlsView(CaptureService::shared(), platform::Defaults::shared(), parent);
            } };
}

} // namespace ScreenTool

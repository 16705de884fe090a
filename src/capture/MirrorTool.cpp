#include "capture/MirrorTool.h"

#include "capture/MirrorView.h"
#include "platform/Camera.h"
#include "platform/Platform.h"

namespace MirrorTool {

AnyTool make()
{
    return { QStringLiteral("mirror_tool"), QStringLiteral("Mirror"), [](QWidget* parent) -> QWidget* {
                // The camera module is loaded only when the tab is first built.
                return new MirrorView(platform::Platform::get<platform::Camera>(), parent);
            } };
}

} // namespace MirrorTool

#include "panel/ScratchpadTool.h"

#include "panel/ScratchpadView.h"
#include "platform/Defaults.h"

namespace ScratchpadTool {

AnyTool make()
{
    return { QStringLiteral("scratchpad_tool"), QStringLiteral("Scratchpad"),
        [](QWidget* parent) -> QWidget* { return new ScratchpadView(platform::Defaults::shared(), parent); } };
}

} // namespace ScratchpadTool

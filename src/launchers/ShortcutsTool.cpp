#include "launchers/ShortcutsTool.h"

#include "launchers/ShortcutsService.h"
#include "launchers/ShortcutsView.h"

namespace ShortcutsTool {

AnyTool make()
{
    return { QStringLiteral("shortcuts_tool"), QStringLiteral("Shortcuts"),
        [](QWidget* parent) -> QWidget* { return new ShortcutsView(ShortcutsService::shared(), parent); } };
}

} // namespace ShortcutsTool

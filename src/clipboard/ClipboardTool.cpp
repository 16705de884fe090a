#include "clipboard/ClipboardTool.h"

#include "clipboard/ClipboardStore.h"
#include "clipboard/ClipboardView.h"
#include "platform/Defaults.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"

namespace ClipboardTool {

AnyTool make()
{
    return { QStringLiteral("clipboard_tool"), QStringLiteral("Clipboard Manager"), [](QWidget* parent) -> QWidget* {
                return new ClipboardView(ClipboardStore::shared(), platform::Defaults::shared(),
                    platform::Platform::get<platform::Workspace>(), parent);
            } };
}

} // namespace ClipboardTool

/*
 * Describes the links tool by its two names and a factory; a LinksView, wired to the shared
 * settings, theme and panel state, is made only when that factory is called with a parent.
 */
#include "launchers/LinksTool.h"

#include "app/ThemeManager.h"
#include "launchers/LinksView.h"
#include "panel/LiveActivityCenter.h"
#include "platform/Defaults.h"
#include "platform/Pasteboard.h"
#include "platform/Platform.h"

namespace LinksTool {

AnyTool make()
{
    return { QStringLiteral("web_tool"), QStringLiteral("Links"), [](QWidget* parent) -> QWidget* {
                return new LinksView(platform::Defaults::shared(), platform::Platform::get<platform::Pasteboard>(),
                    ThemeManager::shared(), LiveActivityCenter::shared(), LinksView::desktopOpener(), &MiniWebView::createLibraryPage, parent);
            } };
}

} // namespace LinksTool

/*
 * Describes the message tool by identifier, title and a factory; no widget exists until the
 * factory runs, and each run builds a new view on the shared settings and centre.
 */
#include "panel/MessageTool.h"

#include "app/ThemeManager.h"
#include "app/TileStyle.h"
#include "panel/LiveActivityCenter.h"
#include "panel/MessageView.h"
#include "platform/Defaults.h"

namespace MessageTool {

AnyTool make()
{
    return { QStringLiteral("message_tool"), QStringLiteral("Message"), [](QWidget* parent) -> QWidget* {
                auto* tile = new TileStyle(ThemeManager::shared(), 0.08, 10, parent);
                tile->setContent(new MessageView(platform::Defaults::shared(), LiveActivityCenter::shared()));
                return tile;
            } };
}

} // namespace MessageTool

#include "panel/NotificationTool.h"

#include "app/ThemeManager.h"
#include "app/TileStyle.h"
#include "panel/NotificationView.h"
#include "platform/Defaults.h"

namespace NotificationTool {

AnyTool make()
{
    return { QStringLiteral("notification_tool"), QStringLiteral("Notification"), [](QWidget* parent) -> QWidget* {
                auto* tile = new TileStyle(ThemeManager::shared(), 0.1, 8, parent);
                tile->setContent(new NotificationView(platform::Defaults::shared()));
                return tile;
            } };
}

} // namespace NotificationTool

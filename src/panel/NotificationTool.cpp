#include "panel/NotificationTool.h"

#include "panel/NotificationView.h"
#include "platform/Defaults.h"

namespace NotificationTool {

AnyTool make()
{
    return { QStringLiteral("notification_tool"), QStringLiteral("Notification"),
        [](QWidget* parent) -> QWidget* { return new NotificationView(platform::Defaults::shared(), parent); } };
}

} // namespace NotificationTool

#include "panel/MessageTool.h"

#include "panel/LiveActivityCenter.h"
#include "panel/MessageView.h"
#include "platform/Defaults.h"

namespace MessageTool {

AnyTool make()
{
    return { QStringLiteral("message_tool"), QStringLiteral("Message"), [](QWidget* parent) -> QWidget* {
                return new MessageView(platform::Defaults::shared(), LiveActivityCenter::shared(), parent);
            } };
}

} // namespace MessageTool

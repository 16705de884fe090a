#include "settings/FeedbackTool.h"

#include "platform/Defaults.h"
#include "settings/FeedbackView.h"

namespace FeedbackTool {

AnyTool make()
{
    return { QStringLiteral("feedback_tool"), QStringLiteral("Feedback"),
        [](QWidget* parent) -> QWidget* { return new FeedbackView(platform::Defaults::shared(), parent); } };
}

} // namespace FeedbackTool

/*
 * Describes the chat as a tool whose factory builds a view on the shared store, so all its views
 * show one conversation.
 */
#include "ai_usage/AskTool.h"

#include "ai_usage/AskStore.h"
#include "ai_usage/AskView.h"
#include "platform/Defaults.h"

namespace AskTool {

AnyTool make()
{
    return { QStringLiteral("ask_tool"), QStringLiteral("Ask Tova"), [](QWidget* parent) -> QWidget* {
                return new AskView(AskStore::shared(), platform::Defaults::shared(), parent);
            } };
}

} // namespace AskTool

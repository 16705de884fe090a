/*
 * Describes the emoji picker as a tool, with a function that builds a new view on the shared
 * defaults and the platform's pasteboard.
 */
#include "launchers/EmojiTool.h"

#include "launchers/EmojiView.h"
#include "platform/Defaults.h"
#include "platform/Pasteboard.h"
#include "platform/Platform.h"

namespace EmojiTool {

AnyTool make()
{
    return { QStringLiteral("emoji_tool"), QStringLiteral("Emoji Picker"), [](QWidget* parent) -> QWidget* {
                return new EmojiView(platform::Defaults::shared(), platform::Platform::get<platform::Pasteboard>(), parent);
            } };
}

} // namespace EmojiTool

/*
 * Pairs the tool's two fixed strings with a function that builds a new view on the shared engine
 * and theme.
 */
#include "media/AmbientSoundTool.h"

#include "app/ThemeManager.h"
#include "media/SoundEngine.h"
#include "media/SoundscapeView.h"

namespace AmbientSoundTool {

AnyTool make()
{
    return { QStringLiteral("sound_tool"), QStringLiteral("Sounds"), [](QWidget* parent) -> QWidget* {
                return new SoundscapeView(SoundEngine::shared(), ThemeManager::shared(), parent);
            } };
}

} // namespace AmbientSoundTool

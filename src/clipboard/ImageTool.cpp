/*
 * Describes the tab as two strings and a factory. Each call of the factory builds a new view under
 * the given parent, around the shared converter, so results outlast a single view.
 */
#include "clipboard/ImageTool.h"

#include "app/ThemeManager.h"
#include "clipboard/ImageConverter.h"
#include "clipboard/ImageConverterView.h"
#include "platform/Defaults.h"
#include "platform/FileViewer.h"
#include "platform/Platform.h"

namespace ImageTool {

AnyTool make()
{
    return { QStringLiteral("image_tool"), QStringLiteral("Image Converter"), [](QWidget* parent) -> QWidget* {
                return new ImageConverterView(ImageConverter::shared(), platform::Defaults::shared(),
                    ThemeManager::shared(), platform::Platform::get<platform::FileViewer>(), parent);
            } };
}

} // namespace ImageTool

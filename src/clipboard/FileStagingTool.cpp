/*
 * Describes the shelf tab as a tool: an id, a title and a factory that builds the view on request,
 * handing it the shared shelf and settings and the platform services it works with.
 */
#include "clipboard/FileStagingTool.h"

#include "clipboard/FileStagingView.h"
#include "clipboard/ShelfStore.h"
#include "platform/Defaults.h"
#include "platform/FileViewer.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"

namespace FileStagingTool {

AnyTool make()
{
    return { QStringLiteral("staging_tool"), QStringLiteral("Shelf"), [](QWidget* parent) -> QWidget* {
                return new FileStagingView(ShelfStore::shared(), platform::Defaults::shared(),
                    platform::Platform::get<platform::Workspace>(), platform::Platform::get<platform::FileViewer>(),
                    parent);
            } };
}

} // namespace FileStagingTool

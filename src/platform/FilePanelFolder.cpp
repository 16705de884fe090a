#include "platform/FilePanelFolder.h"

#include "platform/Defaults.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>

namespace platform::FilePanelFolder {

QString start(const FilePanel::Request& request, const Defaults& defaults)
{
    if (!request.folderKey.isEmpty())
        if (const auto last = defaults.stringValue(request.folderKey); last && QFileInfo(*last).isDir())
            return *last;
    if (request.startIn == FilePanel::Request::StartIn::pictures) {
        const QString pictures = Paths::picturesDir();
        if (!pictures.isEmpty() && QFileInfo(pictures).isDir())
            return pictures;
    }
    return QDir::homePath();
}

void remember(const FilePanel::Request& request, const QStringList& chosen, Defaults& defaults)
{
    if (request.folderKey.isEmpty() || chosen.isEmpty())
        return;
    const QString folder = QFileInfo(chosen.constFirst()).absolutePath();
    if (defaults.stringValue(request.folderKey) != folder)
        defaults.setString(request.folderKey, folder);
}

} // namespace platform::FilePanelFolder

#include "platform/linux/ModuleEntry.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <QStringList>

namespace platform {

QFunctionPointer moduleEntry(const char* envVar, const QString& fileName, const char* entry)
{
    QStringList candidates;
    if (const QString chosen = qEnvironmentVariable(envVar); !chosen.isEmpty())
        candidates << chosen;
    candidates << QCoreApplication::applicationDirPath() + u'/' + fileName;
    for (const QString& path : candidates) {
        if (!QFileInfo(path).isFile())
            continue;
        QLibrary library(path);
        if (QFunctionPointer found = library.resolve(entry))
            return found;
    }
    return nullptr;
}

} // namespace platform

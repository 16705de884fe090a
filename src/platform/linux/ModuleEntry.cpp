#include "platform/linux/ModuleEntry.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <QStringList>

namespace platform {

QFunctionPointer moduleEntry(const char* envVar, const QString& fileName, const char* entry, QString* whyNot)
{
    QStringList candidates;
    if (const QString chosen = qEnvironmentVariable(envVar); !chosen.isEmpty())
        candidates << chosen;
    candidates << QCoreApplication::applicationDirPath() + u'/' + fileName;
    QStringList reasons;
    for (const QString& path : candidates) {
        if (!QFileInfo(path).isFile()) {
            reasons << path + QStringLiteral(": no such file");
            continue;
        }
        QLibrary library(path);
        if (QFunctionPointer found = library.resolve(entry))
            return found;
        reasons << library.errorString();
    }
    if (whyNot)
        *whyNot = reasons.join(QStringLiteral("; "));
    return nullptr;
}

} // namespace platform

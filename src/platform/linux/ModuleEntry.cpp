/*
 * Finds a function by name in a shared library, loading the library if need be. The path comes
 * from a table of overrides guarded by a mutex, or else from the program's own folder.
 */
#include "platform/linux/ModuleEntry.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QLibrary>
#include <QMutex>
#include <QMutexLocker>

namespace platform {

namespace {

struct ChosenPaths {
    QMutex mutex;
    QHash<QString, QString> byFileName;
};

ChosenPaths& chosenPaths()
{
    static ChosenPaths paths;
    return paths;
}

} // namespace

QString loadModuleFrom(const QString& fileName, const QString& path)
{
    ChosenPaths& chosen = chosenPaths();
    const QMutexLocker lock(&chosen.mutex);
    const QString before = chosen.byFileName.value(fileName);
    if (path.isEmpty())
        chosen.byFileName.remove(fileName);
    else
        chosen.byFileName.insert(fileName, path);
    return before;
}

QFunctionPointer moduleEntry(const QString& fileName, const char* entry, QString* whyNot)
{
    QString path;
    {
        // The lock covers just the table lookup, so loading a library does not hold up other
        // threads here.
        ChosenPaths& chosen = chosenPaths();
        const QMutexLocker lock(&chosen.mutex);
        path = chosen.byFileName.value(fileName);
    }
    if (path.isEmpty())
        path = QCoreApplication::applicationDirPath() + u'/' + fileName;
    QString reason;
    if (!QFileInfo(path).isFile()) {
        reason = path + QStringLiteral(": no such file");
    } else {
        // Letting this QLibrary go out of scope does not unload the library, so the returned
        // pointer stays usable.
        QLibrary library(path);
        if (QFunctionPointer found = library.resolve(entry))
            return found;
        reason = library.errorString();
    }
    if (whyNot)
        *whyNot = reason;
    return nullptr;
}

} // namespace platform

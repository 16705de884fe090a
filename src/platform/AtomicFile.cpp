#include "platform/AtomicFile.h"

#include "platform/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace platform::AtomicFile {

bool write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QString moveAside(const QString& path)
{
    const QString stamp = Clock::currentTime().toLocalTime().toString("yyyyMMdd-HHmmss");
    QString target = path + ".unreadable-" + stamp;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = path + ".unreadable-" + stamp + "-" + QString::number(n);
    return QFile::rename(path, target) ? target : QString();
}

} // namespace platform::AtomicFile

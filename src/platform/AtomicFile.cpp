#include "platform/AtomicFile.h"

#include "platform/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace platform::AtomicFile {

namespace {

// The bytes reach the disk, or the reason they did not. Unbuffered, because QSaveFile::commit()
// renames the temporary file over the old one even when its own last flush failed (a full disk);
// the sync catches a file system that only finds out it is full when the data is written back.
bool writeThrough(QSaveFile& file, const QByteArray& bytes, QString* error)
{
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(bytes) != bytes.size()) {
        *error = file.errorString();
        return false;
    }
    if (::fsync(file.handle()) != 0 && errno != EINVAL && errno != EROFS) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace

bool write(const QString& path, const QByteArray& bytes, QString* error)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    QString reason;
    if (writeThrough(file, bytes, &reason))
        return true;
    file.cancelWriting();
    if (error)
        *error = reason;
    return false;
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

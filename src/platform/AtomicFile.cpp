#include "platform/AtomicFile.h"

#include "platform/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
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

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// mkdir -p, each folder it makes 0700.
bool makeFolders(const QByteArray& folder)
{
    struct stat st;
    if (folder.isEmpty() || stat(folder.constData(), &st) == 0)
        return true;
    const qsizetype slash = folder.lastIndexOf('/');
    if (slash > 0 && !makeFolders(folder.left(slash)))
        return false;
    return mkdir(folder.constData(), 0700) == 0 || errno == EEXIST;
}

bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

bool writePrivate(const QString& path, const QByteArray& bytes, QString* error)
{
    const QByteArray target = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    const QByteArray folder = target.left(target.lastIndexOf('/'));
    QString reason;
    if (!makeFolders(folder)) {
        reason = systemError();
    } else {
        // mkostemp makes the file 0600; the rename puts it in place of whatever the name held,
        // a symbolic link included, so a reader sees the old file or the new one.
        QByteArray temporary = folder + "/.orvinta-XXXXXX";
        const int fd = mkostemp(temporary.data(), O_CLOEXEC);
        if (fd < 0) {
            reason = systemError();
        } else {
            const bool written = writeAll(fd, bytes) && (::fsync(fd) == 0 || errno == EINVAL || errno == EROFS);
            if (!written)
                reason = systemError();
            if (::close(fd) != 0 && written)
                reason = systemError();
            if (reason.isEmpty() && ::rename(temporary.constData(), target.constData()) != 0)
                reason = systemError();
            if (!reason.isEmpty())
                ::unlink(temporary.constData());
        }
    }
    if (reason.isEmpty())
        return true;
    if (error)
        *error = reason;
    return false;
}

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

#include "platform/AtomicFile.h"

#include "platform/Clock.h"
#include "platform/Paths.h"

#include <QStringList>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::AtomicFile {

namespace {

QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Makes the missing folders of a path, each open to this user only.
void makeFolders(const QString& folder)
{
    QStringList missing;
    for (QString f = folder; !QFileInfo(f).isDir();) {
        missing.prepend(f);
        const QString up = QFileInfo(f).absolutePath();
        if (up == f)
            break;
        f = up;
    }
    for (const QString& f : missing)
        ::mkdir(QFile::encodeName(f).constData(), 0700);
}

// Makes a rename in folder last through a power cut: the folder's entry is written back, as the
// file's data was before it. A folder we may not open for reading is left to the system.
int syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    int failure = 0;
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS)
        failure = errno;
    ::close(fd);
    return failure;
}

// The temporary names of writes of the file called name: "." name "." and mkostemp's six letters.
bool isLeftoverOf(const QString& entry, const QString& name)
{
    const QString prefix = "." + name + ".";
    if (entry.size() != prefix.size() + 6 || !entry.startsWith(prefix))
        return false;
    for (qsizetype i = prefix.size(); i < entry.size(); ++i) {
        const char16_t c = entry.at(i).unicode();
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')))
            return false;
    }
    return true;
}

bool writeAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        left -= n;
    }
    return true;
}

} // namespace

bool write(const QString& path, const QByteArray& bytes, QString* error)
{
    const QFileInfo info(path);
    makeFolders(info.absolutePath());
    // A temporary file of our own beside the target, renamed over it: rename replaces whatever
    // is at path (a link included) and never follows it.
    QByteArray temp = QFile::encodeName(info.absolutePath() + "/." + info.fileName() + ".XXXXXX");
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    int failure = 0;
    if (fd < 0) {
        failure = errno;
    } else {
        // The sync catches a file system that only finds out it is full when the data is
        // written back.
        if (!writeAll(fd, bytes) || (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS))
            failure = errno;
        if (::close(fd) != 0 && failure == 0 && errno != EINTR)
            failure = errno;
        if (failure == 0 && ::rename(temp.constData(), QFile::encodeName(path).constData()) != 0)
            failure = errno;
        if (failure != 0)
            ::unlink(temp.constData());
        else
            failure = syncFolder(info.absolutePath());
    }
    if (failure == 0)
        return true;
    if (error)
        *error = reason(failure);
    return false;
}

void removeLeftovers(const QString& path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    const QDir folder = info.absoluteDir();
    const QStringList candidates = folder.entryList({ "." + name + ".??????" }, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : candidates) {
        if (!isLeftoverOf(entry, name))
            continue;
        const QByteArray leftover = QFile::encodeName(folder.filePath(entry));
        struct stat st {};
        if (::lstat(leftover.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid())
            ::unlink(leftover.constData());
    }
}

bool makeOwnFolder(const QString& path, QString* keptAt)
{
    makeFolders(QFileInfo(path).absolutePath());
    if (Paths::isPrivateFolder(path))
        return true;
    struct stat st {};
    // A real folder that is not ours stays where it is: it may hold someone else's files.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    const QString kept = moveAside(path);
    if (kept.isEmpty())
        return false;
    if (keptAt)
        *keptAt = kept;
    return Paths::isPrivateFolder(path);
}

QString moveAside(const QString& path)
{
    const QString stamp = Clock::currentTime().toLocalTime().toString("yyyyMMdd-HHmmss");
    QString target = path + ".unreadable-" + stamp;
    for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
        target = path + ".unreadable-" + stamp + "-" + QString::number(n);
    // The name itself moves, be it a file or a link, never what a link names.
    return ::rename(QFile::encodeName(path).constData(), QFile::encodeName(target).constData()) == 0 ? target : QString();
}

} // namespace platform::AtomicFile

#include "platform/RegularFile.h"

#include <QFile>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::RegularFile {

namespace {

void nameOnce(const QString& path, const char* why)
{
    static std::mutex mutex;
    static QSet<QString> named;
    {
        std::lock_guard lock(mutex);
        if (named.contains(path))
            return;
        named.insert(path);
    }
    qWarning("Orvinta: %s is not read: %s", qPrintable(path), why);
}

Result failed(int error)
{
    return { Status::Failed, {}, QString::fromLocal8Bit(std::strerror(error)) };
}

} // namespace

Result readBounded(const QString& path, qint64 maxBytes)
{
    // Non-blocking, so that opening a pipe with no writer returns at once; fstat then turns it down.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT ? Result {} : failed(errno);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer { fd };

    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return failed(errno);
    if (!S_ISREG(st.st_mode)) {
        nameOnce(path, "not a regular file");
        return { Status::NotRegular, {}, {} };
    }
    if (st.st_size > maxBytes) {
        nameOnce(path, "too large");
        return { Status::TooLarge, {}, {} };
    }
    // The size may change while we read: read up to one byte past the bound to see it was passed.
    QByteArray bytes;
    bytes.resize(qsizetype(st.st_size) + 1);
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled > maxBytes) {
                nameOnce(path, "too large");
                return { Status::TooLarge, {}, {} };
            }
            bytes.resize(std::min<qint64>(maxBytes + 1, qint64(bytes.size()) * 2 + 4096));
        }
        const ssize_t n = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return failed(errno);
        }
        if (n == 0)
            break;
        filled += n;
    }
    bytes.truncate(filled);
    return { Status::Read, std::move(bytes), {} };
}

} // namespace platform::RegularFile

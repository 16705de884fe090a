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

// Says what was passed over, once per file and reason however often the file is asked for.
void sayOnce(const QString& path, const QString& reason, const QString& text)
{
    static std::mutex mutex;
    static QSet<QString> said;
    {
        std::lock_guard lock(mutex);
        const QString key = reason + QLatin1Char('\n') + path;
        if (said.contains(key))
            return;
        said.insert(key);
    }
    qWarning("Orvinta: %s", qPrintable(text));
}

void nameOnce(const QString& path, const char* why)
{
    sayOnce(path, QString::fromUtf8(why), QStringLiteral("%1 is not read: %2").arg(path, QString::fromUtf8(why)));
}

QString errorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

Result failed(int error) { return { Status::Failed, {}, errorText(error), {} }; }

struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
};

} // namespace

Identity Identity::of(const struct stat& st)
{
    const auto nanoseconds = [](const timespec& t) { return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec; };
    return { qint64(st.st_size), nanoseconds(st.st_mtim), nanoseconds(st.st_ctim), quint64(st.st_ino) };
}

Result readBounded(const QString& path, qint64 maxBytes)
{
    return readBoundedNative(QFile::encodeName(path), maxBytes);
}

Result readBoundedNative(const QByteArray& nativePath, qint64 maxBytes)
{
    const QString path = QFile::decodeName(nativePath);
    // Non-blocking, so that opening a pipe with no writer returns at once; fstat then turns it down.
    const int fd = ::open(nativePath.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT ? Result {} : failed(errno);
    const Closer closer { fd };

    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return failed(errno);
    if (!S_ISREG(st.st_mode)) {
        nameOnce(path, "not a regular file");
        return { Status::NotRegular, {}, {}, {} };
    }
    const Identity identity = Identity::of(st);
    if (st.st_size > maxBytes) {
        nameOnce(path, "too large");
        return { Status::TooLarge, {}, {}, identity };
    }
    // The size may change while we read: read up to one byte past the bound to see it was passed.
    QByteArray bytes;
    bytes.resize(qsizetype(st.st_size) + 1);
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled > maxBytes) {
                nameOnce(path, "too large");
                return { Status::TooLarge, {}, {}, identity };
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
    return { Status::Read, std::move(bytes), {}, identity };
}

LineReader::LineReader(size_t chunkBytes, size_t maxLineBytes, Stopped stopped)
    : m_chunkBytes(std::max<size_t>(chunkBytes, 1))
    , m_maxLineBytes(std::max(maxLineBytes, m_chunkBytes))
    , m_stopped(stopped)
{
}

LineReader::Lines LineReader::read(const std::string& path, LinePosition from, LastLine last, const Visit& visit)
{
    Lines out;
    out.end = from;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        if (errno != ENOENT) {
            out.status = Status::Failed;
            out.error = errorText(errno);
        }
        return out;
    }
    const Closer closer { fd };
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        out.status = Status::Failed;
        out.error = errorText(errno);
        return out;
    }
    if (!S_ISREG(st.st_mode)) {
        nameOnce(QFile::decodeName(path.c_str()), "not a regular file");
        out.status = Status::NotRegular;
        return out;
    }
    out.status = Status::Read;

    // The buffer holds what was read past out.end.offset: the start of a line still unfinished.
    size_t capacity = m_chunkBytes;
    if (m_buffer.size() < capacity + kPadding)
        m_buffer.resize(capacity + kPadding);
    size_t filled = 0;
    quint64 readAt = from.offset;
    bool skipping = from.midLine;
    for (;;) {
        if (filled == capacity) {
            // A full buffer and no line feed in it.
            if (capacity < m_maxLineBytes) {
                capacity = std::min(capacity * 2, m_maxLineBytes);
                m_buffer.resize(capacity + kPadding);
            } else {
                if (out.longLines++ == 0) {
                    const QString name = QFile::decodeName(path.c_str());
                    sayOnce(name, QStringLiteral("long line"),
                        QStringLiteral("lines of %1 longer than %2 bytes are passed over").arg(name).arg(m_maxLineBytes));
                }
                skipping = true;
                out.end.offset += filled;
                filled = 0;
            }
        }
        if (m_stopped && m_stopped()) {
            out.status = Status::Failed;
            out.error = QStringLiteral("stopped");
            break;
        }
        char* const buffer = m_buffer.data();
        const ssize_t n = ::pread(fd, buffer + filled, capacity - filled, off_t(readAt));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            out.status = Status::Failed;
            out.error = errorText(errno);
            break;
        }
        if (n == 0)
            break;
        readAt += quint64(n);
        out.bytesRead += quint64(n);
        const char* fresh = buffer + filled;
        size_t freshBytes = size_t(n);
        filled += size_t(n);
        if (skipping) {
            const void* feed = std::memchr(fresh, '\n', freshBytes);
            if (!feed) {
                out.end.offset += filled;
                filled = 0;
                // A hole of a sparse file holds no line feed: go on where data is, or to the end.
                const off_t data = ::lseek(fd, off_t(readAt), SEEK_DATA);
                const off_t next = data >= 0 ? data : errno == ENXIO ? ::lseek(fd, 0, SEEK_END) : -1;
                if (next > off_t(readAt))
                    readAt = out.end.offset = quint64(next);
                continue;
            }
            const size_t passed = size_t(static_cast<const char*>(feed) - buffer) + 1;
            out.end.offset += passed;
            filled -= passed;
            std::memmove(buffer, buffer + passed, filled);
            skipping = false;
            fresh = buffer;
            freshBytes = filled;
        }
        // Only the new bytes can hold the last line feed: the ones before had none.
        const void* lastFeed = freshBytes ? memrchr(fresh, '\n', freshBytes) : nullptr;
        if (!lastFeed)
            continue;
        const size_t whole = size_t(static_cast<const char*>(lastFeed) - buffer) + 1;
        visit(buffer, whole);
        out.end.offset += whole;
        filled -= whole;
        std::memmove(buffer, buffer + whole, filled);
    }
    if (out.status == Status::Read && last == LastLine::Counts && filled > 0 && !skipping) {
        visit(m_buffer.data(), filled);
        out.end.offset += filled;
    }
    out.end.midLine = skipping;
    // A long line's buffer is not kept for the next file.
    if (m_buffer.size() > m_chunkBytes + kPadding) {
        m_buffer.resize(m_chunkBytes + kPadding);
        m_buffer.shrink_to_fit();
    }
    return out;
}

} // namespace platform::RegularFile

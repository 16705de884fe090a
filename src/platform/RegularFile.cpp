/*
 * Reads files only when they are regular, and within bounds: whole or just the head through
 * BoundedRead, or as runs of whole lines through LineReader. LineReader opens the file itself,
 * reads at an offset it tracks and passes each run of complete lines to the visitor; the position
 * it returns is what the caller gives to the next read. Both ways report a skipped file through
 * sayOnce, which remembers what it said for the life of the process.
 */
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
        // Recorded before the message is printed, so two threads asking at once print it only
        // once.
        said.insert(key);
    }
    qWarning("Orvinta: %s", qPrintable(text));
}

QString errorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
};

Result readFile(const QByteArray& nativePath, qint64 maxBytes, bool headOnly)
{
    const QString path = QFile::decodeName(nativePath);
    // A negative bound becomes 0; cast directly, -1 would turn into the largest unsigned value and
    // lift the limit.
    const std::uint64_t bound = std::uint64_t(std::max<qint64>(maxBytes, 0));
    const BoundedRead::Opened file = BoundedRead::open(nativePath.constData(), bound, headOnly);
    Result out;
    int error = file.error;
    out.status = file.status;
    if (out.status == Status::Read || out.status == Status::TooLarge)
        out.identity = Identity::of(file.info);
    if (out.status == Status::Read)
        out.status = BoundedRead::readAll(file, bound, out.bytes, error, headOnly);
    // Looked at only after the read, whose own status has replaced that of the open.
    if (out.status == Status::NotRegular)
        nameSkipped(path, "not a regular file");
    else if (out.status == Status::TooLarge)
        nameSkipped(path, "too large");
    else if (out.status == Status::Failed)
        out.error = errorText(error);
    return out;
}

} // namespace

void nameSkipped(const QString& path, const char* why)
{
    sayOnce(path, QString::fromUtf8(why), QStringLiteral("%1 is not read: %2").arg(path, QString::fromUtf8(why)));
}

Identity Identity::of(const struct stat& st)
{
    // Seconds and nanoseconds join in one number: 2 s and 5 ns give 2'000'000'005.
    const auto nanoseconds = [](const timespec& t) { return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec; };
    return { qint64(st.st_size), nanoseconds(st.st_mtim), nanoseconds(st.st_ctim), quint64(st.st_ino) };
}

Result readBounded(const QString& path, qint64 maxBytes)
{
    return readFile(QFile::encodeName(path), maxBytes, false);
}

Result readBoundedNative(const QByteArray& nativePath, qint64 maxBytes)
{
    return readFile(nativePath, maxBytes, false);
}

Result readHead(const QString& path, qint64 maxBytes)
{
    return readFile(QFile::encodeName(path), maxBytes, true);
}

// A chunk of 0 becomes 1, so that a read can move on, and the line bound is never below the chunk:
// 4096 and 100 give 4096 for both. The second initialiser uses m_chunkBytes, which must therefore
// stay declared before m_maxLineBytes.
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
    // O_NONBLOCK keeps the open from waiting on a pipe without a writer, and O_NOCTTY keeps a
    // terminal from becoming the controlling one. The kind is then checked on the open descriptor,
    // so it holds for the very file that is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        // A file that is not there is no failure: the status stays Missing and the position
        // unchanged.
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
        nameSkipped(QFile::decodeName(path.c_str()), "not a regular file");
        out.status = Status::NotRegular;
        return out;
    }
    out.status = Status::Read;

    // The buffer holds what was read past out.end.offset: the start of a line still unfinished.
    size_t capacity = m_chunkBytes;
    if (m_buffer.size() < capacity + kPadding)
        m_buffer.resize(capacity + kPadding);
    size_t filled = 0;
    // The next byte to ask for. At the top of each turn readAt equals out.end.offset + filled;
    // every step below that moves one must keep this true.
    quint64 readAt = from.offset;
    bool skipping = from.midLine;
    for (;;) {
        if (filled == capacity) {
            // A full buffer and no line feed in it.
            if (capacity < m_maxLineBytes) {
                // Doubles up to the bound: a chunk of 64 with a bound of 200 grows 64, 128, 200.
                // The bytes read so far are kept, but the storage may move, which is why `buffer`
                // is fetched anew after this.
                capacity = std::min(capacity * 2, m_maxLineBytes);
                m_buffer.resize(capacity + kPadding);
            } else {
                // Counted once per line: while skipping, the buffer is emptied after each read
                // without a line feed, so it does not fill up again. A line resumed through
                // midLine is not counted anew.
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
        // There is always room here, since a full buffer was grown or emptied above; a result of 0
        // therefore means the end of the file.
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
                // ENXIO means no data follows readAt, so the end of the file is taken. Any other
                // error gives -1, which leaves the position alone, as does data lying right at
                // readAt.
                const off_t next = data >= 0 ? data : errno == ENXIO ? ::lseek(fd, 0, SEEK_END) : -1;
                if (next > off_t(readAt))
                    readAt = out.end.offset = quint64(next);
                continue;
            }
            // The rest of the skipped line goes, its line feed included. With "ab\ncd" passed is
            // 3, and "cd" moves to the front as the start of the next line.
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
        // Everything up to the last line feed goes out in one call. With "one\ntwo\nthr" whole is
        // 8, and the 3 bytes of "thr" wait at the front for more.
        const size_t whole = size_t(static_cast<const char*>(lastFeed) - buffer) + 1;
        visit(buffer, whole);
        out.end.offset += whole;
        filled -= whole;
        std::memmove(buffer, buffer + whole, filled);
    }
    // Only after a clean end of file: when a read failed or was stopped, what is left may be a
    // line cut short. A skipped line's tail is not handed over either.
    if (out.status == Status::Read && last == LastLine::Counts && filled > 0 && !skipping) {
        visit(m_buffer.data(), filled);
        out.end.offset += filled;
    }
    // Set on failure too, so a read stopped inside a long line goes on skipping next time.
    out.end.midLine = skipping;
    // A long line's buffer is not kept for the next file.
    if (m_buffer.size() > m_chunkBytes + kPadding) {
        m_buffer.resize(m_chunkBytes + kPadding);
        m_buffer.shrink_to_fit();
    }
    return out;
}

} // namespace platform::RegularFile

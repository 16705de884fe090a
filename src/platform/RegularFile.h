#pragma once

#include "platform/BoundedRead.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstddef>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace platform::RegularFile {

// Read, Missing (nothing there, or a link that leads nowhere), NotRegular (a folder, device,
// pipe or socket: never read, whatever it would give), TooLarge, Failed (there, but it could
// not be opened or read; error says why).
using Status = BoundedRead::Status;

// What the system said of a file as it was opened: its size, times and inode, which tell a
// later change of it.
struct Identity {
    qint64 size = -1;
    // Nanoseconds since 1970.
    qint64 modified = -1;
    qint64 changed = -1;
    quint64 inode = 0;

    static Identity of(const struct stat& st);
    bool operator==(const Identity&) const = default;
};

struct Result {
    Status status = Status::Missing;
    QByteArray bytes;
    QString error;
    // Of the file read, or found too large.
    Identity identity;

    bool isRead() const { return status == Status::Read; }
};

// Reads a file of the user's whole, but only when it is a regular file (a link to one counts) of
// at most maxBytes. It never blocks on a pipe nor reads a device without end. A file skipped for
// its kind or size is named once on standard error, however often it is asked for.
Result readBounded(const QString& path, qint64 maxBytes);
// The same, for a path as the system spells it (a name need not be valid UTF-8).
Result readBoundedNative(const QByteArray& nativePath, qint64 maxBytes);

// The first maxBytes of a regular file (all of a shorter one), however large it is, under the same
// rules otherwise: what is needed to tell a file's type by its content.
Result readHead(const QString& path, qint64 maxBytes);

// Names on standard error a file passed over and why ("not a regular file", "too many pixels"),
// once per file and reason however often it is asked for.
void nameSkipped(const QString& path, const char* why);

// Where a read of lines begins, and where the next one goes on.
struct LinePosition {
    quint64 offset = 0;
    // offset lies inside a line that is not read: the read begins after its line feed. A line
    // over the bound leaves the position so until it ends, however long the file grows.
    bool midLine = false;

    bool operator==(const LinePosition&) const = default;
};

// Reads the lines of a file that grows without end (a log), under the same rules as readBounded,
// in chunks of a buffer it keeps for the next file: memory stays within the line bound whatever
// the file holds. A line longer than the bound is passed over, counted and the file named once.
// A read stops where it is, failed, once `stopped` says so (e.g. the program is quitting). Not
// thread-safe: one reader serves one thread at a time.
class LineReader {
public:
    // Bytes after each run of lines handed over that may be read (they hold nothing of use), as
    // parsers that read in wide steps need.
    static constexpr size_t kPadding = 64;

    // An unfinished last line: left for the next read (a writer is still at it), or handed over.
    enum class LastLine { Waits, Counts };

    struct Lines {
        Status status = Status::Missing;
        QString error;
        // After the last line handed over or passed over; where the next read begins.
        LinePosition end;
        quint64 bytesRead = 0;
        // Lines over the bound that were passed over.
        qint64 longLines = 0;
    };

    // Called with whole lines, each ending in a line feed but for the file's last with
    // LastLine::Counts; kPadding readable bytes follow them.
    using Visit = std::function<void(const char* lines, size_t length)>;

    using Stopped = bool (*)();

    // chunkBytes is what one read asks for; a line may grow the buffer up to maxLineBytes.
    LineReader(size_t chunkBytes, size_t maxLineBytes, Stopped stopped = nullptr);

    // The lines of path (its bytes as the system spells them) from `from` to its end.
    Lines read(const std::string& path, LinePosition from, LastLine last, const Visit& visit);

private:
    const size_t m_chunkBytes;
    const size_t m_maxLineBytes;
    const Stopped m_stopped;
    std::vector<char> m_buffer;
};

} // namespace platform::RegularFile

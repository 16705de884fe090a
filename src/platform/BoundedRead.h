#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <sys/stat.h>
#include <unistd.h>

// The door's own reading, without Qt, for RegularFile and the helpers that start without Qt: a
// file is opened without blocking, kept only when it is a regular file (a link to one counts) of
// at most a bound, and read whole from its descriptor, never mapped, so a file cut short while it
// is read gives fewer bytes instead of a fault.
namespace platform::BoundedRead {

enum class Status {
    Read,
    // Nothing there, or a link that leads nowhere.
    Missing,
    // A folder, device, pipe or socket.
    NotRegular,
    TooLarge,
    // There, but it could not be opened or read; error holds errno.
    Failed,
};

// An opened file, closed with this object; fd only while status is Read.
class Opened {
public:
    Opened(Status status, int error, int fd, std::uint64_t size, const struct stat& info = {})
        : status(status)
        , error(error)
        , fd(fd)
        , size(size)
        , info(info)
    {
    }
    ~Opened();
    Opened(const Opened&) = delete;
    Opened& operator=(const Opened&) = delete;

    const Status status;
    const int error;
    const int fd;
    // The size when it was opened; the file may still change.
    const std::uint64_t size;
    // What fstat said as it was opened (zero when it could not be asked).
    const struct stat info;
};

// Opens path for reading without blocking (a pipe with no writer answers at once). A file that is
// not regular, or larger than maxBytes, is closed again at once; Missing for a file not there.
// With headOnly, a regular file of any size is kept: its start is what will be read.
Opened open(const char* path, std::uint64_t maxBytes, bool headOnly = false);

// Reads an opened file into buffer (anything with resize, data and size over bytes) from its
// start to its end, growing the buffer as the file does; TooLarge once more than maxBytes came,
// Read with the buffer cut to what was read otherwise. With headOnly, reading stops at maxBytes.
template <class Buffer>
Status readAll(const Opened& file, std::uint64_t maxBytes, Buffer& buffer, int& error, bool headOnly = false)
{
    // The size may change while we read: one byte past the bound shows that it was passed.
    const std::uint64_t limit = headOnly ? maxBytes : maxBytes + 1;
    std::uint64_t capacity = file.size < limit ? file.size + 1 : limit;
    buffer.resize(decltype(buffer.size())(capacity));
    std::uint64_t filled = 0;
    for (;;) {
        if (filled == capacity) {
            if (filled >= limit)
                break;
            capacity = capacity * 2 + 4096 < limit ? capacity * 2 + 4096 : limit;
            buffer.resize(decltype(buffer.size())(capacity));
        }
        const ssize_t n = ::pread(file.fd, reinterpret_cast<char*>(buffer.data()) + filled, std::size_t(capacity - filled),
            off_t(filled));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            buffer.resize(0);
            return Status::Failed;
        }
        if (n == 0)
            break;
        filled += std::uint64_t(n);
    }
    if (!headOnly && filled > maxBytes) {
        buffer.resize(0);
        return Status::TooLarge;
    }
    buffer.resize(decltype(buffer.size())(filled));
    return Status::Read;
}

} // namespace platform::BoundedRead

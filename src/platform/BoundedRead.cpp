/*
 * Opens a path without blocking and judges the descriptor itself with fstat, so what was checked
 * is what will be read, and only a regular file within the bound leaves here with its descriptor
 * open.
 */
#include "platform/BoundedRead.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace platform::BoundedRead {

Opened::~Opened()
{
    if (fd >= 0)
        ::close(fd);
}

Opened open(const char* path, std::uint64_t maxBytes, bool headOnly)
{
    // Non-blocking, so that opening a pipe with no writer returns at once; fstat then turns it down.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return { errno == ENOENT ? Status::Missing : Status::Failed, errno, -1, 0 };
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // Taken before close, which may set errno anew and hide why fstat failed.
        const int error = errno;
        ::close(fd);
        return { Status::Failed, error, -1, 0 };
    }
    const std::uint64_t size = st.st_size > 0 ? std::uint64_t(st.st_size) : 0;
    const Status status = !S_ISREG(st.st_mode) ? Status::NotRegular : !headOnly && size > maxBytes ? Status::TooLarge : Status::Read;
    if (status != Status::Read) {
        ::close(fd);
        return { status, 0, -1, size, st };
    }
    return { Status::Read, 0, fd, size, st };
}

} // namespace platform::BoundedRead

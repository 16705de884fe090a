#include "ReservedOutput.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

ReservedOutput::~ReservedOutput()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_committed && !m_temporary.empty())
        ::unlink(m_temporary.c_str());
}

bool ReservedOutput::open(const std::string& path)
{
    if (m_fd >= 0 || path.empty() || path.back() == '/')
        return false;
    struct stat reserved {};
    // The new file gets the reservation's permissions, or the usual ones for a new file.
    mode_t mode = 0666;
    if (::lstat(path.c_str(), &reserved) == 0) {
        if (!S_ISREG(reserved.st_mode) || reserved.st_size > 0)
            return false;
        mode = reserved.st_mode & 07777;
    } else if (errno != ENOENT) {
        return false;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode &= ~mask;
    }
    // Hidden, in the same folder, so the final move is a rename within one file system.
    const std::size_t slash = path.rfind('/');
    std::string pattern = path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    m_temporary = name.data();
    m_fd = fd;
    m_path = path;
    if (::fchmod(fd, mode) != 0)
        return false;
    return true;
}

bool ReservedOutput::commit()
{
    if (m_fd < 0 || m_committed)
        return false;
    // Not synced to disk: the output is a copy made from a source that stays as it was, and a
    // sync on every picture of a batch costs more than the rest of its writing.
    struct stat written {};
    if (::fstat(m_fd, &written) != 0 || written.st_size <= 0)
        return false;
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        return false;
    // Checked again just before the move: the name must still be the empty reservation.
    struct stat reserved {};
    if (::lstat(m_path.c_str(), &reserved) == 0 ? (!S_ISREG(reserved.st_mode) || reserved.st_size > 0) : errno != ENOENT)
        return false;
    if (::rename(m_temporary.c_str(), m_path.c_str()) != 0)
        return false;
    m_committed = true;
    return true;
}

#include "ReservedOutput.h"

#include "ImageToolCommand.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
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
    if (m_fd >= 0 || path.empty() || path.back() == '/') {
        ImageToolCommand::complain(path + ": not a file name");
        return false;
    }
    struct stat reserved {};
    // The new file gets the reservation's permissions, or the usual ones for a new file.
    mode_t mode = 0666;
    if (::lstat(path.c_str(), &reserved) == 0) {
        if (!S_ISREG(reserved.st_mode) || reserved.st_size > 0) {
            ImageToolCommand::complain(path + ": already holds something; nothing was written");
            return false;
        }
        mode = reserved.st_mode & 07777;
    } else if (errno != ENOENT) {
        ImageToolCommand::complain(path + ": " + std::strerror(errno));
        return false;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode &= ~mask;
    }
    const std::size_t slash = path.rfind('/');
    m_folder = path.substr(0, slash + 1);
    m_path = path;
    int fd = ::open(m_folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    m_unnamed = fd >= 0;
    if (fd < 0) {
        // A file system without unnamed files: hidden, in the same folder, so the final move is
        // a rename within one file system.
        std::string pattern = temporaryPattern();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0)
            m_temporary = name.data();
    }
    if (fd < 0) {
        ImageToolCommand::complain(m_folder + ": cannot write there: " + std::strerror(errno));
        return false;
    }
    m_fd = fd;
    if (::fchmod(fd, mode) != 0) {
        ImageToolCommand::complain(path + ": " + std::strerror(errno));
        return false;
    }
    return true;
}

std::string ReservedOutput::temporaryPattern() const
{
    return m_folder + "." + m_path.substr(m_folder.size()) + ".XXXXXX";
}

bool ReservedOutput::nameTemporary()
{
    // The unnamed file gets a hidden name for the moment between link and rename.
    const std::string procPath = "/proc/self/fd/" + std::to_string(m_fd);
    std::random_device random;
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = temporaryPattern();
        for (std::size_t i = name.size() - 6; i < name.size(); ++i)
            name[i] = kLetters[random() % (sizeof kLetters - 1)];
        if (::linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            m_temporary = name;
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    ImageToolCommand::complain(m_path + ": " + std::strerror(errno));
    return false;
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
    if (m_unnamed && !nameTemporary())
        return false;
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) {
        ImageToolCommand::complain(m_path + ": " + std::strerror(errno));
        return false;
    }
    // Checked again just before the move: the name must still be the empty reservation.
    struct stat reserved {};
    if (::lstat(m_path.c_str(), &reserved) == 0 ? (!S_ISREG(reserved.st_mode) || reserved.st_size > 0) : errno != ENOENT) {
        ImageToolCommand::complain(m_path + ": was taken meanwhile; nothing was written");
        return false;
    }
    if (::rename(m_temporary.c_str(), m_path.c_str()) != 0) {
        ImageToolCommand::complain(m_path + ": " + std::strerror(errno));
        return false;
    }
    m_committed = true;
    return true;
}

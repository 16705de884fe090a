#include "support/FullDisk.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <algorithm>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace testing::orvinta {

namespace {

constexpr auto kFiller = "filler";

} // namespace

FullDisk::FullDisk(const QString& name)
    : m_folder(homeDir() + "/" + name)
{
    QDir().mkpath(m_folder);
    m_mounted = ::mount("tmpfs", QFile::encodeName(m_folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k,mode=0700") == 0;
}

FullDisk::~FullDisk()
{
    free();
    if (m_mounted)
        ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
}

bool FullDisk::fill(qint64 leave)
{
    if (!m_mounted) {
        if (m_limited || ::getrlimit(RLIMIT_FSIZE, &m_oldLimit) != 0)
            return m_limited;
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit none = m_oldLimit;
        none.rlim_cur = rlim_t(leave);
        m_limited = ::setrlimit(RLIMIT_FSIZE, &none) == 0;
        return m_limited;
    }
    const int fd = ::open(QFile::encodeName(m_folder + "/" + kFiller).constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd < 0)
        return false;
    // Large blocks first, then single bytes for the last partial page.
    for (const size_t size : { size_t(4096), size_t(1) }) {
        const std::vector<char> block(size, 'x');
        while (::write(fd, block.data(), block.size()) > 0) { }
    }
    bool full = errno == ENOSPC;
    // Room given back: a page of the filler's end, at a time.
    if (full && leave > 0) {
        struct stat st {};
        full = ::fstat(fd, &st) == 0 && ::ftruncate(fd, std::max<off_t>(0, st.st_size - off_t(leave))) == 0;
    }
    ::close(fd);
    return full;
}

void FullDisk::free()
{
    if (m_limited) {
        ::setrlimit(RLIMIT_FSIZE, &m_oldLimit);
        std::signal(SIGXFSZ, SIG_DFL);
        m_limited = false;
    }
    if (m_mounted)
        QFile::remove(m_folder + "/" + kFiller);
}

} // namespace testing::orvinta

/*
 * Writes the cover to a temporary file and renames it over the fixed name, so a reader opening
 * that path finds a complete cover, old or new.
 */
#include "ArtworkFile.h"

#include "platform/Paths.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace ArtworkFile {

namespace {

// A write may take only part of the data, so it goes on from where the last one stopped; an
// interrupted call is repeated.
bool writeAll(int fd, const QByteArray& data)
{
    const char* p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= n;
    }
    return true;
}

} // namespace

QString store(const QByteArray& data)
{
    // Private (0700, ours, no link): nobody else can plant or redirect the file.
    const QString dir = platform::Paths::runtimeDir();
    if (dir.isEmpty() || data.isEmpty())
        return {};
    // In the same folder as the target, since a rename is atomic only within one file system.
    // mkstemp fills in the X's in place.
    QByteArray temp = QFile::encodeName(dir + "/artwork-XXXXXX");
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return {};
    const bool written = writeAll(fd, data);
    ::close(fd);
    const QString target = dir + "/artwork";
    if (!written || ::rename(temp.constData(), QFile::encodeName(target).constData()) != 0) {
        ::unlink(temp.constData());
        return {};
    }
    return target;
}

} // namespace ArtworkFile

#include "platform/MovieFile.h"

#include <QFile>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::MovieFile {

namespace {

quint64 bigEndian(const unsigned char* bytes, int count)
{
    quint64 value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | bytes[i];
    return value;
}

} // namespace

bool isFinished(const QString& path)
{
    // Non-blocking: something other than a movie may lie at the path.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    bool found = false;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        const qint64 size = st.st_size;
        qint64 at = 0;
        while (!found && size - at >= 8) {
            unsigned char head[16];
            const ssize_t n = ::pread(fd, head, sizeof head, at);
            if (n < 8)
                break;
            qint64 box = qint64(bigEndian(head, 4));
            if (box == 1 && n == 16)
                box = qint64(bigEndian(head + 8, 8)); // a 64-bit size follows the type
            else if (box == 0)
                box = size - at; // runs to the end of the file
            if (box < 8 || box > size - at)
                break; // cut off
            found = std::memcmp(head + 4, "moov", 4) == 0;
            at += box;
        }
    }
    ::close(fd);
    return found;
}

} // namespace platform::MovieFile

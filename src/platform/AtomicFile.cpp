#include "platform/AtomicFile.h"

#include "platform/Clock.h"
#include "platform/Paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringList>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::AtomicFile {

namespace {

QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Makes the missing folders of a path, each open to this user only.
void makeFolders(const QString& folder)
{
    QStringList missing;
    for (QString f = folder; !QFileInfo(f).isDir();) {
        missing.prepend(f);
        const QString up = QFileInfo(f).absolutePath();
        if (up == f)
            break;
        f = up;
    }
    for (const QString& f : missing)
        ::mkdir(QFile::encodeName(f).constData(), 0700);
}

// Makes a rename in folder last through a power cut: the folder's entry is written back, as the
// file's data was before it. A folder we may not open for reading is left to the system.
int syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    int failure = 0;
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS)
        failure = errno;
    ::close(fd);
    return failure;
}

// The name of the file whose write left entry behind: entry is "." name "." and mkostemp's six
// letters. Empty for anything else.
QString leftoverOf(const QString& entry)
{
    constexpr qsizetype kLetters = 6;
    if (entry.size() < kLetters + 3 || !entry.startsWith(u'.') || entry.at(entry.size() - kLetters - 1) != u'.')
        return {};
    for (qsizetype i = entry.size() - kLetters; i < entry.size(); ++i) {
        const char16_t c = entry.at(i).unicode();
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')))
            return {};
    }
    return entry.mid(1, entry.size() - kLetters - 2);
}

// The files this run is writing now, by path: their temporary files are no leftovers. Counted,
// as two threads may write one file.
struct Writing {
    std::mutex mutex;
    QHash<QString, int> paths;
};

Writing& writing()
{
    static auto* w = new Writing;
    return *w;
}

// Marks a write of path as under way for as long as it lives.
class WriteUnderWay {
public:
    explicit WriteUnderWay(QString path)
        : m_path(std::move(path))
    {
        std::lock_guard lock(writing().mutex);
        ++writing().paths[m_path];
    }
    ~WriteUnderWay()
    {
        std::lock_guard lock(writing().mutex);
        if (--writing().paths[m_path] == 0)
            writing().paths.remove(m_path);
    }
    WriteUnderWay(const WriteUnderWay&) = delete;
    WriteUnderWay& operator=(const WriteUnderWay&) = delete;

private:
    QString m_path;
};

// Removes folder's leftovers of the files whose names ours accepts, but for writes under way.
void removeFrom(const QDir& folder, const std::function<bool(const QString&)>& ours)
{
    // Matched by hand: a wildcard filter would compile a regular expression for each file read.
    QDirIterator entries(folder.path(), QDir::Files | QDir::Hidden | QDir::System);
    while (entries.hasNext()) {
        const QString entry = entries.nextFileInfo().fileName();
        const QString name = leftoverOf(entry);
        if (name.isEmpty() || !ours(name))
            continue;
        const QByteArray leftover = QFile::encodeName(folder.filePath(entry));
        struct stat st {};
        // Held while it is removed, so that no write of that file begins in between.
        std::lock_guard lock(writing().mutex);
        if (writing().paths.contains(folder.filePath(name)))
            continue;
        if (::lstat(leftover.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid())
            ::unlink(leftover.constData());
    }
}

// Where path leads through symbolic links; path itself when it is none. A link that leads
// nowhere leads to the name it gives.
QString followLinks(const QString& path)
{
    QString at = QFileInfo(path).absoluteFilePath();
    // As many links as the system itself follows.
    for (int hops = 0; hops < 40 && QFileInfo(at).isSymLink(); ++hops) {
        const QByteArray name = QFile::encodeName(at);
        QByteArray target(PATH_MAX, Qt::Uninitialized);
        const ssize_t n = ::readlink(name.constData(), target.data(), size_t(target.size()));
        if (n <= 0 || n >= target.size())
            break;
        target.truncate(n);
        const QString next = QFile::decodeName(target);
        at = QDir::cleanPath(QDir::isAbsolutePath(next) ? next : QFileInfo(at).absolutePath() + "/" + next);
    }
    return at;
}

bool writeAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        left -= n;
    }
    return true;
}

} // namespace

bool write(const QString& path, const QByteArray& bytes, QString* error, Owner owner)
{
    // A user's file is replaced where their link leads; ours replaces whatever is at path.
    const QFileInfo info(owner == Owner::user ? followLinks(path) : QFileInfo(path).absoluteFilePath());
    const WriteUnderWay underWay(info.absoluteFilePath());
    struct stat old {};
    const bool keepsMode = owner == Owner::user
        && ::stat(QFile::encodeName(info.absoluteFilePath()).constData(), &old) == 0 && S_ISREG(old.st_mode);
    if (owner == Owner::program)
        makeFolders(info.absolutePath());
    // A temporary file of our own beside the target, renamed over it: rename replaces whatever
    // is at its name (a link included) and never follows it.
    QByteArray temp = QFile::encodeName(info.absolutePath() + "/." + info.fileName() + ".XXXXXX");
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    int failure = 0;
    if (fd < 0) {
        failure = errno;
    } else {
        if (keepsMode) {
            // The owner first: a change of owner clears the set-id bits the mode may bring back.
            if ((old.st_uid != ::getuid() || old.st_gid != ::getgid()) && ::fchown(fd, old.st_uid, old.st_gid) != 0) {
                // Only the system's administrator may give a file away: the new one stays ours.
            }
            if (::fchmod(fd, old.st_mode & 07777) != 0)
                failure = errno;
        }
        // The sync catches a file system that only finds out it is full when the data is
        // written back.
        if (failure == 0 && (!writeAll(fd, bytes) || (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS)))
            failure = errno;
        if (::close(fd) != 0 && failure == 0 && errno != EINTR)
            failure = errno;
        if (failure == 0 && ::rename(temp.constData(), QFile::encodeName(info.absoluteFilePath()).constData()) != 0)
            failure = errno;
        if (failure != 0)
            ::unlink(temp.constData());
        else
            failure = syncFolder(info.absolutePath());
    }
    if (failure == 0)
        return true;
    if (error)
        *error = reason(failure);
    return false;
}

void removeLeftovers(const QString& path)
{
    const QFileInfo info(QFileInfo(path).absoluteFilePath());
    removeFrom(info.absoluteDir(), [name = info.fileName()](const QString& n) { return n == name; });
}

void removeLeftoversIn(const QString& folder, const std::function<bool(const QString& name)>& ours)
{
    removeFrom(QDir(QFileInfo(folder).absoluteFilePath()), ours);
}

bool makeOwnFolder(const QString& path, QString* keptAt)
{
    makeFolders(QFileInfo(path).absolutePath());
    if (Paths::isPrivateFolder(path))
        return true;
    struct stat st {};
    // A real folder that is not ours stays where it is: it may hold someone else's files.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    const QString kept = moveAside(path);
    if (kept.isEmpty())
        return false;
    if (keptAt)
        *keptAt = kept;
    return Paths::isPrivateFolder(path);
}

QString moveAside(const QString& path)
{
    const QString stamp = Clock::currentTime().toLocalTime().toString("yyyyMMdd-HHmmss");
    QString target = path + ".unreadable-" + stamp;
    for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
        target = path + ".unreadable-" + stamp + "-" + QString::number(n);
    // The name itself moves, be it a file or a link, never what a link names.
    return ::rename(QFile::encodeName(path).constData(), QFile::encodeName(target).constData()) == 0 ? target : QString();
}

} // namespace platform::AtomicFile

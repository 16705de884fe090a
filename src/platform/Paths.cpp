#include "platform/Paths.h"

#include "platform/RegularFile.h"
#include "platform/XdgUserDirs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::Paths {

bool isPrivateFolder(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    if ((st.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
        return false;
    return true;
}

namespace {

// Our own folders hold the user's notes, to-dos and settings, as personal as the clipboard history.
QString ensurePrivate(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    isPrivateFolder(path);
    return path;
}

} // namespace

QString dataDir()
{
    return ensurePrivate(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Orvinta");
}

QString configDir()
{
    return ensurePrivate(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Orvinta");
}

namespace {

// user-dirs.dirs holds a few lines; anything larger is not one the desktop wrote.
constexpr qint64 kMaxUserDirsBytes = 64 * 1024;

// The user's folder for name as user-dirs.dirs names it, else fallback in the home. Read through
// the one door, not by Qt's own reader: a pipe or an endless file there would hold the caller.
QString userDir(const QByteArray& name, const QString& fallback)
{
    const QString home = QDir::homePath();
    const RegularFile::Result file = RegularFile::readBounded(
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/user-dirs.dirs", kMaxUserDirsBytes);
    if (file.isRead())
        if (auto folder = XdgUserDirs::folder(file.bytes, name, home))
            return *folder;
    return home + '/' + fallback;
}

} // namespace

QString desktopDir()
{
    return userDir("DESKTOP", QStringLiteral("Desktop"));
}

QString picturesDir()
{
    return userDir("PICTURES", QStringLiteral("Pictures"));
}

QString runtimeDir()
{
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty() && isPrivateFolder(xdg + "/orvinta"))
        return xdg + "/orvinta";
    const QString fallback = QDir::tempPath() + QString("/orvinta-%1").arg(::getuid());
    return isPrivateFolder(fallback) ? fallback : QString();
}

} // namespace platform::Paths

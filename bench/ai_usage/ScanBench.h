#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

// What the log-scan benchmarks share: the cat floor, the bare walk of a tree and peak memory.
namespace ScanBench {

// Seconds that cat takes to read the files to /dev/null.
inline double catSeconds(const QStringList& files)
{
    QElapsedTimer timer;
    timer.start();
    QProcess cat;
    cat.setStandardOutputFile(QProcess::nullDevice());
    cat.start(QStringLiteral("cat"), files);
    cat.waitForFinished(-1);
    return double(timer.nsecsElapsed()) / 1e9;
}

inline void walk(const QByteArray& dir, int& files)
{
    DIR* handle = opendir(dir.constData());
    if (!handle)
        return;
    QList<QByteArray> subfolders;
    while (const dirent* e = readdir(handle)) {
        if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, ".."))
            continue;
        if (e->d_type == DT_DIR) {
            subfolders << dir + "/" + e->d_name;
            continue;
        }
        struct stat st {};
        if (fstatat(dirfd(handle), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
            ++files;
    }
    closedir(handle);
    for (const QByteArray& sub : subfolders)
        walk(sub, files);
}

// Seconds that listing every folder below root and reading each file's attributes takes: the
// least any rescan must do.
inline double walkSeconds(const QString& root)
{
    QElapsedTimer timer;
    timer.start();
    int files = 0;
    walk(QFile::encodeName(root), files);
    return double(timer.nsecsElapsed()) / 1e9;
}

// The resident set of this process at its largest.
inline double peakMegabytes()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

} // namespace ScanBench

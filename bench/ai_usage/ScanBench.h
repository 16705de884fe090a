#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

// What the log-scan benchmarks share: the cat floor, the scans of a service, the bare walk of a
// tree, peak memory and the printing of the figures.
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

// Seconds from refresh() until the service has published its result.
template <class Service>
double scanSeconds(Service& service)
{
    QEventLoop loop;
    QObject::connect(&service, &Service::changed, &loop, [&] {
        if (!service.loading())
            loop.quit();
    });
    QElapsedTimer timer;
    timer.start();
    service.refresh();
    loop.exec();
    return double(timer.nsecsElapsed()) / 1e9;
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Figures {
    qint64 bytes = 0;
    double floor = 1e9;
    double first = 1e9;
    double rescan = 0;
    double bareWalk = 0;
    double peakMegabytes = 0;
};

// The figures of a scan of files below root: the cat floor and the first scan (each the best of
// 3), the rescan of the unchanged tree and the bare walk (each the median of 9). make() gives a
// new service each call; the last one made is left for reading its result.
template <class Make>
Figures measure(const QStringList& files, const QString& root, Make make)
{
    Figures f;
    for (const QString& file : files)
        f.bytes += QFileInfo(file).size();
    catSeconds(files); // warms the page cache
    // Each round runs cat and then a first scan by a new service, so both meet the page cache and
    // the machine's load alike; the best round of each is kept.
    decltype(&make()) service = nullptr;
    for (int i = 0; i < 3; ++i) {
        f.floor = std::min(f.floor, catSeconds(files));
        service = &make();
        f.first = std::min(f.first, scanSeconds(*service));
    }
    std::vector<double> rescans, walks;
    for (int i = 0; i < 9; ++i) {
        rescans.push_back(scanSeconds(*service));
        walks.push_back(walkSeconds(root));
    }
    f.rescan = median(rescans);
    f.bareWalk = median(walks);
    f.peakMegabytes = peakMegabytes();
    return f;
}

// Prints the figures; whether the first scan took at most twice the floor, a rescan at most 20 ms
// and, when a limit is given, the peak resident memory stayed within it.
inline bool report(const Figures& f, double peakLimitMegabytes = 0)
{
    const double mb = double(f.bytes) / 1e6;
    std::printf("floor (cat):   %8.1f ms  %6.0f MB/s\n", f.floor * 1000, mb / f.floor);
    std::printf("first scan:    %8.1f ms  %6.0f MB/s  %.2f x floor (limit 2)\n", f.first * 1000, mb / f.first, f.first / f.floor);
    std::printf("rescan:        %8.2f ms  (limit 20)\n", f.rescan * 1000);
    std::printf("bare walk:     %8.2f ms  (for scale)\n", f.bareWalk * 1000);
    if (peakLimitMegabytes > 0)
        std::printf("peak resident: %8.1f MB  (limit %.0f)\n", f.peakMegabytes, peakLimitMegabytes);
    else
        std::printf("peak resident: %8.1f MB  (for scale)\n", f.peakMegabytes);
    return f.first <= 2 * f.floor && f.rescan <= 0.020 && (peakLimitMegabytes <= 0 || f.peakMegabytes <= peakLimitMegabytes);
}

} // namespace ScanBench

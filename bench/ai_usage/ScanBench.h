#pragma once

#include "../BenchSupport.h"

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
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// What the log-scan benchmarks share: the cat floor, the scans of a service, the bare walk of a
// tree, peak memory and the printing of the figures.
namespace ScanBench {

// The machine is shared: the load when a figure was taken says how far to trust it.
inline void printLoad(const char* when)
{
    double load[3] = {};
    if (getloadavg(load, 3) == 3)
        std::printf("load average %s: %.2f %.2f %.2f (%ld cores)\n", when, load[0], load[1], load[2], sysconf(_SC_NPROCESSORS_ONLN));
}

// Drops the files' pages from the page cache, so the next read comes from the disk. Only these
// files' clean pages go: nothing else on the machine is made slower.
inline void evict(const QStringList& files)
{
    for (const QString& file : files) {
        const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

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
    // Page cache warm: the files read moments before.
    double floor = 1e9;
    double first = 1e9;
    // CPU time of the best first scan, every thread of this process.
    double firstCpu = 0;
    // Page cache cold: the files' pages dropped just before.
    double coldFloor = 1e9;
    double coldFirst = 1e9;
    double rescan = 0;
    double bareWalk = 0;
    double peakMegabytes = 0;
};

// The figures of a scan of files below root: cat and the first scan with the page cache warm and
// cold (each the best of 3), the rescan of the unchanged tree and the bare walk (each the median
// of 9). make() gives a new service each call; the last one made is left for reading its result.
template <class Make>
Figures measure(const QStringList& files, const QString& root, Make make)
{
    Figures f;
    for (const QString& file : files)
        f.bytes += QFileInfo(file).size();
    // Each round runs cat and then a first scan by a new service over the same files, so both
    // meet the page cache and the machine's load alike; the best round of each is kept.
    decltype(&make()) service = nullptr;
    for (int i = 0; i < 3; ++i) {
        evict(files);
        f.coldFloor = std::min(f.coldFloor, catSeconds(files));
        evict(files);
        service = &make();
        f.coldFirst = std::min(f.coldFirst, scanSeconds(*service));
    }
    catSeconds(files); // warms the page cache
    for (int i = 0; i < 3; ++i) {
        f.floor = std::min(f.floor, catSeconds(files));
        service = &make();
        const double cpu = BenchSupport::cpuSeconds();
        const double first = scanSeconds(*service);
        if (first < f.first) {
            f.first = first;
            f.firstCpu = BenchSupport::cpuSeconds() - cpu;
        }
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

// Prints the figures; whether the first scan with a warm page cache took at most floorLimit times
// cat, a rescan at most 20 ms and, when a limit is given, the peak resident memory stayed within it.
inline bool report(const Figures& f, double floorLimit, double peakLimitMegabytes = 0)
{
    const double mb = double(f.bytes) / 1e6;
    std::printf("cold cat:      %8.1f ms  %6.0f MB/s\n", f.coldFloor * 1000, mb / f.coldFloor);
    std::printf("cold scan:     %8.1f ms  %6.0f MB/s  %.2f x cold cat (for scale)\n", f.coldFirst * 1000, mb / f.coldFirst,
        f.coldFirst / f.coldFloor);
    std::printf("floor (cat):   %8.1f ms  %6.0f MB/s\n", f.floor * 1000, mb / f.floor);
    std::printf("first scan:    %8.1f ms  %6.0f MB/s  %.2f x floor (limit %g), %.1f ms CPU\n", f.first * 1000, mb / f.first,
        f.first / f.floor, floorLimit, f.firstCpu * 1000);
    std::printf("rescan:        %8.2f ms  (limit 20)\n", f.rescan * 1000);
    std::printf("bare walk:     %8.2f ms  (for scale)\n", f.bareWalk * 1000);
    if (peakLimitMegabytes > 0)
        std::printf("peak resident: %8.1f MB  (limit %.0f)\n", f.peakMegabytes, peakLimitMegabytes);
    else
        std::printf("peak resident: %8.1f MB  (for scale)\n", f.peakMegabytes);
    return f.first <= floorLimit * f.floor && f.rescan <= 0.020
        && (peakLimitMegabytes <= 0 || f.peakMegabytes <= peakLimitMegabytes);
}

} // namespace ScanBench

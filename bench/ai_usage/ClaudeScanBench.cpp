// Measures the Claude Code log scan on a generated tree of session logs, in one run:
//   the floor       cat of the same files to /dev/null, page cache warm (best of 3)
//   the first scan  a new service, from refresh() to the published summary (best of 3)
//   a rescan        of the unchanged tree by the same service (median of 9)
//   peak memory     resident set of this process at its largest
// For scale it also prints the bare walk of the tree (listing every folder and reading each
// file's attributes, nothing opened), the least any rescan must do.
// Exits non-zero when the first scan takes more than twice the floor, the peak resident memory
// is over 200 MB, or a rescan takes more than 20 ms.
//   claude_scan_bench [megabytes=500] [files=1700]
#include "ClaudeTreeGenerator.h"
#include "ScanBench.h"
#include "ai_usage/ClaudeUsageService.h"
#include "platform/Defaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double scanSeconds(ClaudeUsageService& service)
{
    QEventLoop loop;
    QObject::connect(&service, &ClaudeUsageService::changed, &loop, [&] {
        if (!service.loading())
            loop.quit();
    });
    QElapsedTimer timer;
    timer.start();
    service.refresh();
    loop.exec();
    return double(timer.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 500;
    const int fileCount = argc > 2 ? QByteArray(argv[2]).toInt() : 1700;

    QTemporaryDir home(QDir::tempPath() + "/orvinta-claude-bench-XXXXXX");
    ClaudeTreeGenerator::Options options;
    options.totalBytes = megabytes * 1000 * 1000;
    options.files = fileCount;
    QElapsedTimer made;
    made.start();
    const QStringList files = ClaudeTreeGenerator::generate(home.path() + "/.claude/projects", QDateTime::currentDateTimeUtc(), options);
    qint64 bytes = 0;
    for (const QString& f : files)
        bytes += QFileInfo(f).size();
    std::printf("tree: %lld files, %.1f MB, written in %.1f s\n", (long long)files.size(), double(bytes) / 1e6,
        double(made.elapsed()) / 1000.0);

    ScanBench::catSeconds(files); // warms the page cache
    double floor = 1e9;
    for (int i = 0; i < 3; ++i)
        floor = std::min(floor, ScanBench::catSeconds(files));

    platform::Defaults defaults(home.path() + "/settings.json");
    double first = 1e9;
    std::unique_ptr<ClaudeUsageService> service;
    for (int i = 0; i < 3; ++i) {
        service = std::make_unique<ClaudeUsageService>(defaults, home.path());
        first = std::min(first, scanSeconds(*service));
    }
    std::vector<double> rescans;
    for (int i = 0; i < 9; ++i)
        rescans.push_back(scanSeconds(*service));
    std::sort(rescans.begin(), rescans.end());
    const double rescan = rescans[rescans.size() / 2];
    std::vector<double> walks;
    for (int i = 0; i < 9; ++i)
        walks.push_back(ScanBench::walkSeconds(home.path() + "/.claude/projects"));
    std::sort(walks.begin(), walks.end());
    const double bareWalk = walks[walks.size() / 2];
    const double peak = ScanBench::peakMegabytes();
    const ClaudeStats& s = service->stats();

    std::printf("summary: %lld tokens in 30 days, %.2f dollars, %lld messages today\n", (long long)s.tokens30.value_or(0),
        s.cost30.value_or(0), (long long)s.messagesToday);
    std::printf("floor (cat):   %8.1f ms  %6.0f MB/s\n", floor * 1000, double(bytes) / 1e6 / floor);
    std::printf("first scan:    %8.1f ms  %6.0f MB/s  %.2f x floor (limit 2)\n", first * 1000, double(bytes) / 1e6 / first,
        first / floor);
    std::printf("rescan:        %8.2f ms  (limit 20)\n", rescan * 1000);
    std::printf("bare walk:     %8.2f ms  (for scale)\n", bareWalk * 1000);
    std::printf("peak resident: %8.1f MB  (limit 200)\n", peak);
    const bool ok = first <= 2 * floor && rescan <= 0.020 && peak <= 200;
    std::printf("%s\n", ok ? "PASS" : "FAIL");
    return ok ? 0 : 1;
}

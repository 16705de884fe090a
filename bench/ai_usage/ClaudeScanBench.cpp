// Measures the Claude Code log scan on a generated tree of session logs, in one run:
//   the floor       cat of the same files to /dev/null, page cache warm (best of 3)
//   the first scan  a new service, from refresh() to the published summary (best of 3)
// The two take turns, a cat and then a scan in each of the three rounds, so that both read the
// same warm tree under the same load; the same again with the files' pages dropped before each,
// for scale.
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
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ScanBench::printLoad("at the start");
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 500;
    const int fileCount = argc > 2 ? QByteArray(argv[2]).toInt() : 1700;

    QTemporaryDir home(QDir::tempPath() + "/orvinta-claude-bench-XXXXXX");
    ClaudeTreeGenerator::Options options;
    options.totalBytes = megabytes * 1000 * 1000;
    options.files = fileCount;
    QElapsedTimer made;
    made.start();
    const QString root = home.path() + "/.claude/projects";
    const QStringList files = ClaudeTreeGenerator::generate(root, QDateTime::currentDateTimeUtc(), options);
    std::printf("tree: %lld files, written in %.1f s\n", (long long)files.size(), double(made.elapsed()) / 1000.0);

    platform::Defaults defaults(home.path() + "/settings.json");
    std::unique_ptr<ClaudeUsageService> service;
    const ScanBench::Figures figures = ScanBench::measure(files, root, [&]() -> ClaudeUsageService& {
        service = std::make_unique<ClaudeUsageService>(defaults, home.path());
        return *service;
    });
    ScanBench::printLoad("at the end");
    const ClaudeStats& s = service->stats();

    std::printf("summary: %lld tokens in 30 days, %.2f dollars, %lld messages today\n", (long long)s.tokens30.value_or(0),
        s.cost30.value_or(0), (long long)s.messagesToday);
    std::printf("tree size: %.1f MB\n", double(figures.bytes) / 1e6);
    const bool ok = ScanBench::report(figures, 2, 200);
    std::printf("%s\n", ok ? "PASS" : "FAIL");
    return ok ? 0 : 1;
}

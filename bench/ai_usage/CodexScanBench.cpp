// Measures the Codex log scan on a generated tree of session logs, in one run:
//   the floor       cat of the same files to /dev/null, page cache warm (best of 3)
//   the first scan  a new service, from refresh() to the published result (best of 3)
//   ccusage         its Codex daily report of the same tree, page cache warm (best of 3)
//   a rescan        of the unchanged tree by the same service (median of 9)
//   peak memory     resident set of this process at its largest
// Cat and the first scan also run with the files' pages dropped before each, for scale, and the
// bare walk of the tree is printed as the least any rescan must do. A price list covering the
// sessions' models lies fresh in the data folder, so every token is priced and no download starts.
// ccusage is installed with npm into the user's cache folder on first use (never by the build or
// the tests); without npm or a network the comparison is left out, and the run says so.
// Exits non-zero when the first scan takes longer than the floor, longer than half ccusage's time
// (when it ran) or a rescan more than 20 ms.
//   codex_scan_bench [megabytes=100] [files=400]
#include "CodexTreeGenerator.h"
#include "ScanBench.h"
#include "ai_usage/AIUsageService.h"
#include "ai_usage/PriceFeed.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <cstdio>
#include <memory>
#include <numeric>
#include <optional>
#include <sys/resource.h>

namespace {

// A price list of the size of the public one (a few thousand models), the sessions' models among them.
QByteArray priceList()
{
    QJsonObject list;
    for (int i = 0; i < 3000; ++i)
        list.insert(QStringLiteral("provider%1/model-%2").arg(i % 40).arg(i),
            QJsonObject { { "input_cost_per_token", 1e-6 * (i % 7 + 1) }, { "output_cost_per_token", 4e-6 },
                { "max_tokens", 8192 }, { "max_input_tokens", 128000 }, { "max_output_tokens", 8192 },
                { "litellm_provider", QStringLiteral("provider%1").arg(i % 40) }, { "mode", "chat" },
                { "supports_function_calling", true }, { "supports_vision", i % 2 == 0 },
                { "supports_prompt_caching", i % 3 == 0 }, { "supports_response_schema", true },
                { "source", QStringLiteral("https://example.com/provider%1/pricing#model-%2").arg(i % 40).arg(i) } });
    for (const QString& model : CodexTreeGenerator::models())
        list.insert(model, QJsonObject { { "input_cost_per_token", 1.25e-6 }, { "output_cost_per_token", 1e-5 },
                               { "cache_read_input_token_cost", 1.25e-7 } });
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

// The pinned ccusage release, whose native program reads Codex logs as well as Claude Code's.
constexpr const char* kCcusage = "ccusage@20.0.24";

// ccusage's program, installed into the cache folder when missing; empty when it cannot be. Its
// native program is run directly, so Node.js starting up is not counted against it. npm leaves
// that program unmarked as one; ccusage's own launcher marks it on first use, and so does this.
QString ccusageProgram()
{
    const QString prefix = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/orvinta-bench/ccusage";
    const QString native = prefix + "/node_modules/@ccusage/ccusage-linux-x64/bin/ccusage";
    if (!QFileInfo::exists(native)) {
        std::printf("ccusage: installing %s into %s\n", kCcusage, qPrintable(prefix));
        QDir().mkpath(prefix);
        QProcess npm;
        npm.start("npm", { "install", "--silent", "--no-audit", "--no-fund", "--prefix", prefix, kCcusage });
        if (!npm.waitForFinished(300000) || npm.exitStatus() != QProcess::NormalExit || npm.exitCode() != 0) {
            std::printf("ccusage: not installed (%s), so no comparison with it\n",
                qPrintable(npm.error() == QProcess::FailedToStart ? QStringLiteral("no npm")
                                                                   : QString::fromLocal8Bit(npm.readAllStandardError()).trimmed()));
            return {};
        }
    }
    if (!QFileInfo::exists(native)) {
        std::printf("ccusage: its native program for this machine did not install, so no comparison with it\n");
        return {};
    }
    QFile::setPermissions(native, QFile::permissions(native) | QFile::ExeOwner);
    return native;
}

double childCpuSeconds()
{
    rusage u {};
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Ccusage {
    double seconds = 1e9;
    double cpuSeconds = 0;
    qint64 tokens = 0;
};

// ccusage's daily report of the logs below home/.codex, offline, best of 3; none when it failed.
std::optional<Ccusage> runCcusage(const QString& program, const QString& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("CODEX_HOME", home + "/.codex");
    env.insert("HOME", home);
    Ccusage best;
    for (int i = 0; i < 3; ++i) {
        QProcess run;
        run.setProcessEnvironment(env);
        const double cpu = childCpuSeconds();
        QElapsedTimer timer;
        timer.start();
        run.start(program, { "codex", "daily", "--json", "--offline", "--timezone", "UTC" });
        if (!run.waitForFinished(300000) || run.exitCode() != 0) {
            std::printf("ccusage: failed (%s), so no comparison with it\n", qPrintable(QString::fromLocal8Bit(run.readAllStandardError()).trimmed()));
            return std::nullopt;
        }
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        if (seconds < best.seconds) {
            best.seconds = seconds;
            best.cpuSeconds = childCpuSeconds() - cpu;
            const QJsonObject totals = QJsonDocument::fromJson(run.readAllStandardOutput()).object().value("totals").toObject();
            best.tokens = qint64(totals.value("totalTokens").toDouble());
        }
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ScanBench::printLoad("at the start");
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 100;
    const int fileCount = argc > 2 ? QByteArray(argv[2]).toInt() : 400;

    QTemporaryDir home(QDir::tempPath() + "/orvinta-codex-bench-XXXXXX");
    const QString root = home.path() + "/.codex/sessions";
    CodexTreeGenerator::Options options;
    options.totalBytes = megabytes * 1000 * 1000;
    options.files = fileCount;
    QElapsedTimer made;
    made.start();
    const QStringList files = CodexTreeGenerator::generate(root, QDateTime::currentDateTimeUtc(), options);
    std::printf("tree: %lld files, written in %.1f s\n", (long long)files.size(), double(made.elapsed()) / 1000.0);

    const QString pricePath = home.path() + "/data/model_prices.json";
    QDir().mkpath(home.path() + "/data");
    QFile prices(pricePath);
    prices.open(QIODevice::WriteOnly);
    const QByteArray list = priceList();
    prices.write(list);
    prices.close();
    std::printf("price list: %.1f MB\n", double(list.size()) / 1e6);

    std::unique_ptr<PriceFeed> feed;
    std::unique_ptr<AIUsageService> service;
    const ScanBench::Figures figures = ScanBench::measure(files, root, [&]() -> AIUsageService& {
        service.reset();
        // Nothing is fetched: the list on disk is fresh. The address is loopback all the same.
        feed = std::make_unique<PriceFeed>(pricePath, QUrl(QStringLiteral("http://127.0.0.1:9/prices.json")));
        service = std::make_unique<AIUsageService>(home.path(), *feed);
        return *service;
    });

    std::optional<Ccusage> ccusage;
    if (const QString program = ccusageProgram(); !program.isEmpty())
        ccusage = runCcusage(program, home.path());
    ScanBench::printLoad("at the end");

    const qint64 tokens = std::accumulate(service->codexDays().begin(), service->codexDays().end(), qint64(0));
    const double cost = std::accumulate(service->codexDayCost().begin(), service->codexDayCost().end(), 0.0);
    const bool window = service->codex() && service->codex()->primary;
    std::printf("result: %lld tokens in 30 days, %.2f dollars, %s\n", (long long)tokens, cost,
        window ? "a rate-limit window" : "NO rate-limit window");
    std::printf("tree size: %.1f MB\n", double(figures.bytes) / 1e6);
    bool ok = ScanBench::report(figures, 1.0) && window && tokens > 0 && cost > 0;
    if (ccusage) {
        std::printf("ccusage:       %8.1f ms  %.1f ms CPU, %lld tokens in all\n", ccusage->seconds * 1000,
            ccusage->cpuSeconds * 1000, (long long)ccusage->tokens);
        std::printf("first scan:    %.2f x ccusage's time (limit 0.5), %.2f x its CPU time\n", figures.first / ccusage->seconds,
            figures.firstCpu / ccusage->cpuSeconds);
        ok = ok && figures.first <= 0.5 * ccusage->seconds;
    } else {
        std::printf("ccusage:       not compared\n");
    }
    std::printf("%s\n", ok ? "PASS" : "FAIL");
    return ok ? 0 : 1;
}

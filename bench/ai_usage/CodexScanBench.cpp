// Measures the Codex log scan on a generated tree of session logs, in one run:
//   the floor       cat of the same files to /dev/null, page cache warm (best of 3)
//   the first scan  a new service, from refresh() to the published result (best of 3)
//   a rescan        of the unchanged tree by the same service (median of 9)
//   peak memory     resident set of this process at its largest
// For scale it also prints the bare walk of the tree, the least any rescan must do. A price list
// covering the sessions' models lies fresh in the data folder, so every token is priced and no
// download starts.
// Exits non-zero when the first scan takes more than twice the floor or a rescan more than 20 ms.
//   codex_scan_bench [megabytes=100] [files=400]
#include "CodexTreeGenerator.h"
#include "ScanBench.h"
#include "ai_usage/AIUsageService.h"
#include "ai_usage/PriceFeed.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <numeric>
#include <vector>

namespace {

double scanSeconds(AIUsageService& service)
{
    QEventLoop loop;
    QObject::connect(&service, &AIUsageService::changed, &loop, [&] {
        if (!service.loading())
            loop.quit();
    });
    QElapsedTimer timer;
    timer.start();
    service.refresh();
    loop.exec();
    return double(timer.nsecsElapsed()) / 1e9;
}

// A price list of the size of the public one (a few thousand models), the sessions' models among them.
QByteArray priceList()
{
    QJsonObject list;
    for (int i = 0; i < 2500; ++i)
        list.insert(QStringLiteral("provider%1/model-%2").arg(i % 40).arg(i),
            QJsonObject { { "input_cost_per_token", 1e-6 * (i % 7 + 1) }, { "output_cost_per_token", 4e-6 },
                { "max_tokens", 8192 }, { "litellm_provider", "provider" }, { "mode", "chat" } });
    for (const QString& model : CodexTreeGenerator::models())
        list.insert(model, QJsonObject { { "input_cost_per_token", 1.25e-6 }, { "output_cost_per_token", 1e-5 },
                               { "cache_read_input_token_cost", 1.25e-7 } });
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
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
    qint64 bytes = 0;
    for (const QString& f : files)
        bytes += QFileInfo(f).size();
    std::printf("tree: %lld files, %.1f MB, written in %.1f s\n", (long long)files.size(), double(bytes) / 1e6,
        double(made.elapsed()) / 1000.0);

    const QString pricePath = home.path() + "/data/model_prices.json";
    QDir().mkpath(home.path() + "/data");
    QFile prices(pricePath);
    prices.open(QIODevice::WriteOnly);
    const QByteArray list = priceList();
    prices.write(list);
    prices.close();
    std::printf("price list: %.1f MB\n", double(list.size()) / 1e6);

    ScanBench::catSeconds(files); // warms the page cache
    double floor = 1e9;
    for (int i = 0; i < 3; ++i)
        floor = std::min(floor, ScanBench::catSeconds(files));

    double first = 1e9;
    std::unique_ptr<PriceFeed> feed;
    std::unique_ptr<AIUsageService> service;
    for (int i = 0; i < 3; ++i) {
        service.reset();
        // Nothing is fetched: the list on disk is fresh. The address is loopback all the same.
        feed = std::make_unique<PriceFeed>(pricePath, QUrl(QStringLiteral("http://127.0.0.1:9/prices.json")));
        service = std::make_unique<AIUsageService>(home.path(), *feed);
        first = std::min(first, scanSeconds(*service));
    }
    std::vector<double> rescans;
    for (int i = 0; i < 9; ++i)
        rescans.push_back(scanSeconds(*service));
    std::sort(rescans.begin(), rescans.end());
    const double rescan = rescans[rescans.size() / 2];
    std::vector<double> walks;
    for (int i = 0; i < 9; ++i)
        walks.push_back(ScanBench::walkSeconds(root));
    std::sort(walks.begin(), walks.end());
    const double bareWalk = walks[walks.size() / 2];
    const double peak = ScanBench::peakMegabytes();

    const qint64 tokens = std::accumulate(service->codexDays().begin(), service->codexDays().end(), qint64(0));
    const double cost = std::accumulate(service->codexDayCost().begin(), service->codexDayCost().end(), 0.0);
    const bool window = service->codex() && service->codex()->primary;
    std::printf("result: %lld tokens in 30 days, %.2f dollars, %s\n", (long long)tokens, cost,
        window ? "a rate-limit window" : "NO rate-limit window");
    std::printf("floor (cat):   %8.1f ms  %6.0f MB/s\n", floor * 1000, double(bytes) / 1e6 / floor);
    std::printf("first scan:    %8.1f ms  %6.0f MB/s  %.2f x floor (limit 2)\n", first * 1000, double(bytes) / 1e6 / first,
        first / floor);
    std::printf("rescan:        %8.2f ms  (limit 20)\n", rescan * 1000);
    std::printf("bare walk:     %8.2f ms  (for scale)\n", bareWalk * 1000);
    std::printf("peak resident: %8.1f MB  (for scale)\n", peak);
    const bool ok = first <= 2 * floor && rescan <= 0.020 && window && tokens > 0 && cost > 0;
    std::printf("%s\n", ok ? "PASS" : "FAIL");
    return ok ? 0 : 1;
}

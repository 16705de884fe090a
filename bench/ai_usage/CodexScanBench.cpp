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
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>
#include <cstdio>
#include <memory>
#include <numeric>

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

    const qint64 tokens = std::accumulate(service->codexDays().begin(), service->codexDays().end(), qint64(0));
    const double cost = std::accumulate(service->codexDayCost().begin(), service->codexDayCost().end(), 0.0);
    const bool window = service->codex() && service->codex()->primary;
    std::printf("result: %lld tokens in 30 days, %.2f dollars, %s\n", (long long)tokens, cost,
        window ? "a rate-limit window" : "NO rate-limit window");
    std::printf("tree size: %.1f MB\n", double(figures.bytes) / 1e6);
    const bool ok = ScanBench::report(figures) && window && tokens > 0 && cost > 0;
    std::printf("%s\n", ok ? "PASS" : "FAIL");
    return ok ? 0 : 1;
}

// Measures the revenue service's refresh when every store answers slowly, in one run: seven
// services, one per provider, each against its own loopback server whose replies all take 200 ms,
// refreshing at the same moment, against one service refreshing alone. Refreshes must overlap,
// not queue behind one another. Each figure is the median of several rounds; exits non-zero when
// the ratio is over its limit.
#include "app/Keychain.h"
#include "business/RevenueService.h"
#include "panel/LiveActivityCenter.h"
#include "platform/Defaults.h"
#include "platform/linux/ModuleEntry.h"
#include "support/LoopbackHttpServer.h"
#include "support/fakes/FakeSecretStore.h"
#include "widgets/RatesService.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using testing::orvinta::FakeSecretStore;
using testing::orvinta::LoopbackHttpServer;

constexpr int kDelayMs = 200;
constexpr int kRounds = 7;
constexpr double kLimit = 1.5;

struct Store {
    RevenueProvider provider;
    QByteArray path;
    QByteArray body;
};

QList<Store> stores()
{
    const QString today = QDateTime::currentDateTimeUtc().toString("yyyy-MM-ddT00:00:01Z");
    const qint64 seconds = QDateTime::currentDateTimeUtc().toSecsSinceEpoch();
    auto text = [&](const char* pattern) { return QString::fromLatin1(pattern).arg(today).toUtf8(); };
    return {
        { RevenueProvider::Stripe, "/v1/charges",
            QString(R"({"data":[{"id":"s1","paid":true,"amount":1250,"currency":"usd","created":%1}]})").arg(seconds).toUtf8() },
        { RevenueProvider::Polar, "/v1/orders/", text(R"({"items":[{"id":"s1","paid":true,"created_at":"%1","net_amount":1250}]})") },
        { RevenueProvider::Dodo, "/payments",
            text(R"({"items":[{"payment_id":"s1","status":"succeeded","created_at":"%1","total_amount":1250}]})") },
        { RevenueProvider::Lemon, "/v1/orders",
            text(R"({"data":[{"id":"s1","attributes":{"status":"paid","created_at":"%1","total":1250}}]})") },
        { RevenueProvider::Gumroad, "/v2/sales", text(R"({"sales":[{"id":"s1","created_at":"%1","price":1250}]})") },
        { RevenueProvider::Paddle, "/transactions",
            text(R"({"data":[{"id":"s1","status":"completed","billed_at":"%1","details":{"totals":{"total":"1250"}}}]})") },
        { RevenueProvider::Shopify, "/admin/api/2024-10/orders.json",
            text(R"({"orders":[{"id":1,"financial_status":"paid","created_at":"%1","total_price":"12.50"}]})") },
    };
}

// Refreshes every service at once and waits until each has published its sales.
double refreshAll(const std::vector<RevenueService*>& services)
{
    int pending = int(services.size());
    QEventLoop loop;
    std::vector<QMetaObject::Connection> links;
    for (RevenueService* s : services) {
        links.push_back(QObject::connect(s, &RevenueService::changed, &loop, [&, s, done = std::make_shared<bool>(false)] {
            if (*done || s->loading())
                return;
            *done = true;
            if (--pending == 0)
                loop.quit();
        }));
    }
    QElapsedTimer t;
    t.start();
    for (RevenueService* s : services)
        s->refresh();
    loop.exec();
    for (const auto& link : links)
        QObject::disconnect(link);
    return double(t.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    platform::loadModuleFrom(QStringLiteral("orvinta-network.so"), QStringLiteral(ORVINTA_NETWORK_MODULE));
    QTemporaryDir home;
    platform::Defaults defaults(home.path() + "/settings.json");
    LoopbackHttpServer ratesServer;
    // A fresh rate table, so no refresh asks for rates.
    defaults.setData("rates_cache", R"({"USD":1,"EUR":0.5})");
    defaults.setDate("rates_cache_date", QDateTime::currentDateTimeUtc());
    defaults.setString("rates_source", "Frankfurter (ECB)");
    defaults.setString("rates_primary_base_url", ratesServer.url("/").toString());
    defaults.setString("rates_fallback_base_url", ratesServer.url("/").toString());
    RatesService rates(defaults);
    FakeSecretStore store;
    Keychain keychain(store);
    LiveActivityCenter center;

    std::vector<std::unique_ptr<LoopbackHttpServer>> servers;
    std::vector<std::unique_ptr<RevenueService>> services;
    for (const Store& s : stores()) {
        auto server = std::make_unique<LoopbackHttpServer>();
        server->route(s.path, { 200, s.body, "application/json", kDelayMs, {} });
        server->route("/payments/s1", { 200, R"({"settlement_amount":1250,"settlement_currency":"USD"})", "application/json", kDelayMs, {} });
        auto service = std::make_unique<RevenueService>(defaults, keychain, rates, center, QUrl("http://" + server->hostAndPort()));
        service->setProvider(s.provider);
        servers.push_back(std::move(server));
        services.push_back(std::move(service));
    }
    std::vector<RevenueService*> all;
    for (const auto& s : services)
        all.push_back(s.get());
    // Warm-up: connections, the Dodo Payments settlement cache, the first (silent) refresh.
    refreshAll(all);
    refreshAll(all);

    std::vector<double> alone;
    std::vector<double> together;
    for (int round = 0; round < kRounds; ++round) {
        alone.push_back(refreshAll({ all.front() }));
        together.push_back(refreshAll(all));
    }
    const double one = median(alone);
    const double seven = median(together);
    const double ratio = seven / one;
    std::printf("revenue: seven stores refreshing at once %.1f ms against one alone %.1f ms, ratio %.2f (limit %.2f)\n",
        seven, one, ratio, kLimit);
    return ratio <= kLimit ? 0 : 1;
}

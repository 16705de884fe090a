// Measures how long an analytics refresh takes to publish against a loopback server that answers
// every request after 200 ms, compared in the same run with one request's round trip (and two in
// a row) to that server:
//   DataFast: four requests           limit 1.5 × one round trip
//   Google, token kept: four reports  limit 1.5 × one round trip
//   Google, fresh token: login, then the four reports   limit 1.5 × two round trips
// Each figure is the median of several rounds; exits non-zero when a ratio is over its limit.
#include "app/Keychain.h"
#include "business/AnalyticsService.h"
#include "business/GoogleAnalyticsService.h"
#include "panel/LiveActivityCenter.h"
#include "platform/Defaults.h"
#include "platform/linux/ModuleEntry.h"
#include "platform/Http.h"
#include "platform/Platform.h"
#include "support/LoopbackHttpServer.h"
#include "support/fakes/FakeSecretStore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using testing::orvinta::LoopbackHttpServer;
constexpr int kDelayMs = 200;
constexpr int kRounds = 5;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Runs start, then the event loop until finished() holds; the milliseconds in between.
template <class Start, class Finished>
double timed(Start start, Finished finished)
{
    QElapsedTimer t;
    t.start();
    start();
    while (!finished())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return double(t.nsecsElapsed()) / 1e6;
}

// count requests to path, one after the other.
double roundTrips(const LoopbackHttpServer& server, const QByteArray& path, int count)
{
    int done = 0;
    std::function<void()> next = [&] {
        platform::HttpRequest request;
        request.url = server.url(QString::fromLatin1(path));
        platform::Platform::get<platform::Http>().send(request, nullptr, [&](const platform::HttpResponse&) {
            if (++done < count)
                next();
        });
    };
    return timed(next, [&] { return done == count; });
}

int report(const char* what, double measured, double baseline, double limit)
{
    const double ratio = measured / baseline;
    std::printf("%s: %.1f ms against %.1f ms baseline, ratio %.2f (limit %.2f)\n", what, measured, baseline, ratio, limit);
    return ratio <= limit ? 0 : 1;
}

QByteArray keyFile(const QUrl& tokenURI)
{
    QFile pem(QStringLiteral(ORVINTA_FIXTURES "/test-key-pkcs8.pem"));
    pem.open(QIODevice::ReadOnly);
    return QJsonDocument(QJsonObject {
                             { "type", "service_account" },
                             { "client_email", "reader@orvinta-test.iam.gserviceaccount.com" },
                             { "private_key", QString::fromLatin1(pem.readAll()) },
                             { "token_uri", tokenURI.toString() },
                         })
        .toJson();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    platform::loadModuleFrom(QStringLiteral("orvinta-network.so"), QStringLiteral(ORVINTA_NETWORK_MODULE));
    QTemporaryDir home;
    LoopbackHttpServer server;
    auto slow = [](const QByteArray& body) { return LoopbackHttpServer::Reply { 200, body, "application/json", kDelayMs, {} }; };
    server.route("/ping", slow("{}"));
    server.route("/api/v1/analytics/realtime", slow(R"({"data":{"visitors":5}})"));
    server.route("/api/v1/analytics/overview", slow(R"({"data":[{"visitors":10,"pageviews":25}]})"));
    server.route("/api/v1/analytics/pages", slow(R"({"data":[{"path":"/","visitors":3}]})"));
    server.route("/api/v1/analytics/referrers", slow(R"({"data":[{"visitors":2}]})"));
    server.route("/token", slow(R"({"access_token":"t","expires_in":3600})"));
    // A report of the metrics asked for and no rows: a property without traffic.
    auto emptyReport = [](const LoopbackHttpServer::Request& r) {
        QJsonArray headers;
        for (const QJsonValue& metric : QJsonDocument::fromJson(r.body).object().value("metrics").toArray())
            headers.append(QJsonObject { { "name", metric.toObject().value("name") } });
        return LoopbackHttpServer::Reply { 200, QJsonDocument(QJsonObject { { "metricHeaders", headers } }).toJson(),
            "application/json", kDelayMs, {} };
    };
    server.respond("/v1beta/properties/1:runRealtimeReport", emptyReport);
    server.respond("/v1beta/properties/1:runReport", emptyReport);
    qputenv("ORVINTA_MOCK_GA", server.url("").toString().toUtf8());

    testing::orvinta::FakeSecretStore store;
    store.items.insert({ "com.orvinta.keys", "datafast" }, "df_bench");
    store.items.insert({ "com.orvinta.keys", "ga_service_account" }, keyFile(server.url("/token")));
    Keychain keychain(store);
    platform::Defaults defaults(home.path() + "/settings.json");
    defaults.setString("ga_property_id", "1");
    defaults.setString("datafast_base_url", server.url("").toString());
    LiveActivityCenter live;

    std::vector<double> one, two, dataFast, cached, fresh;
    roundTrips(server, "/ping", 1); // connections and the network stack warmed up
    for (int i = 0; i < kRounds; ++i) {
        one.push_back(roundTrips(server, "/ping", 1));
        two.push_back(roundTrips(server, "/ping", 2));

        AnalyticsService df(keychain, defaults, live);
        dataFast.push_back(timed([&] { df.refresh(); },
            [&] { return !df.figures().loading && df.figures().pages.size() == 1 && df.figures().referrers.size() == 1
                         && df.figures().liveVisitors; }));

        GoogleAnalyticsService google(keychain, defaults, live);
        fresh.push_back(timed([&] { google.refresh(); }, [&] { return !google.figures().loading; }));
        cached.push_back(timed([&] { google.refresh(); }, [&] { return !google.figures().loading; }));
        if (google.figures().error) {
            std::printf("Google refresh failed: %s\n", qPrintable(*google.figures().error));
            return 1;
        }
    }
    int status = 0;
    status |= report("DataFast refresh", median(dataFast), median(one), 1.5);
    status |= report("Google refresh, token kept", median(cached), median(one), 1.5);
    status |= report("Google refresh, fresh token", median(fresh), median(two), 1.5);
    return status;
}

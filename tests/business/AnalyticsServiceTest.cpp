#include "AnalyticsPrinting.h"
#include "app/Keychain.h"
#include "business/AnalyticsService.h"
#include "panel/LiveActivityCenter.h"
#include "platform/Defaults.h"
#include "platform/Platform.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestEnvironment.h"
#include "support/fakes/CountingHttp.h"
#include "support/fakes/FakeClock.h"
#include "support/fakes/FakeSecretStore.h"

#include <QSignalSpy>
#include <QUrlQuery>
#include <gtest/gtest.h>

using Reply = testing::orvinta::LoopbackHttpServer::Reply;
using testing::orvinta::LoopbackHttpServer;
using testing::orvinta::waitUntil;

namespace {

const QByteArray kRealtime = "/api/v1/analytics/realtime";
const QByteArray kOverview = "/api/v1/analytics/overview";
const QByteArray kPages = "/api/v1/analytics/pages";
const QByteArray kReferrers = "/api/v1/analytics/referrers";
constexpr int kTimeoutMs = 400;

Reply json(const QByteArray& body, int status = 200, int delayMs = 0)
{
    return { status, body, "application/json", delayMs, {} };
}

void settle(int ms = 250)
{
    waitUntil([] { return false; }, ms);
}

class AnalyticsServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::Platform::install<platform::Clock>(clock);
        platform::Platform::install<platform::Http>(http);
        defaults = std::make_unique<platform::Defaults>(testing::orvinta::freshPath("datafast"));
        defaults->setString("datafast_base_url", server.url("").toString());
        store->items.insert({ "com.orvinta.keys", "datafast" }, "df_secret");
        routeAll(5, 10);
    }
    void TearDown() override
    {
        platform::Platform::install<platform::Clock>(nullptr);
        platform::Platform::install<platform::Http>(nullptr);
    }

    std::unique_ptr<AnalyticsService> make(platform::Calendar calendar = {}, int timeoutMs = kTimeoutMs)
    {
        return std::make_unique<AnalyticsService>(keychain, *defaults, live, calendar, timeoutMs);
    }
    void routeAll(int liveCount, int visitors)
    {
        server.route(kRealtime, json(QByteArray(R"({"data":[{"visitors":)") + QByteArray::number(liveCount) + "}]}"));
        server.route(kOverview,
            json(QByteArray(R"({"data":[{"visitors":)") + QByteArray::number(visitors)
                + R"(,"pageviews":25,"bounce_rate":41.6,"avg_session_duration":95}]})"));
        server.route(kPages, json(R"({"data":[{"path":"/pricing","visitors":12},{"visitors":3}]})"));
        server.route(kReferrers, json(R"({"data":[{"referrer":"<b>news</b>","visitors":4},{"visitors":2}]})"));
    }
    // Refreshes and waits until every answer of that refresh was handled.
    void refreshAndWait(AnalyticsService& service)
    {
        const int before = http->completed();
        service.refresh();
        ASSERT_TRUE(waitUntil([&] { return http->completed() == before + 4; }));
    }
    AnalyticsFigures connected(int liveCount = 5, int visitors = 10) const
    {
        AnalyticsFigures f;
        f.liveVisitors = liveCount;
        f.visitors = visitors;
        f.pageviews = 25;
        f.bounceRate = 41.6;
        f.avgSeconds = 95;
        f.pages = { { "/pricing", 12 }, { "/", 3 } };
        f.referrers = { { "<b>news</b>", 4 }, { "Direct", 2 } };
        return f;
    }
    const LoopbackHttpServer::Request* request(const QByteArray& path) const
    {
        for (const auto& r : server.requests())
            if (r.path == path)
                return &r;
        return nullptr;
    }

    std::shared_ptr<testing::orvinta::FakeClock> clock = std::make_shared<testing::orvinta::FakeClock>(
        QDateTime(QDate(2026, 3, 15), QTime(12, 0), QTimeZone::utc()));
    std::shared_ptr<testing::orvinta::CountingHttp> http = std::make_shared<testing::orvinta::CountingHttp>();
    std::shared_ptr<testing::orvinta::FakeSecretStore> store = std::make_shared<testing::orvinta::FakeSecretStore>();
    Keychain keychain { *store };
    std::unique_ptr<platform::Defaults> defaults;
    LiveActivityCenter live;
    LoopbackHttpServer server;
};

} // namespace

TEST_F(AnalyticsServiceTest, AsksForFourThingsWithTheKey)
{
    struct Case {
        const char* name;
        int days;
        QDateTime now;
        platform::Calendar calendar;
        QString start, end;
    };
    platform::Calendar auckland;
    auckland.timeZone = QTimeZone("Pacific/Auckland");
    const QDateTime noon(QDate(2026, 3, 15), QTime(12, 0), QTimeZone::utc());
    const Case cases[] = {
        { "a week", 7, noon, {}, "2026-03-09", "2026-03-15" },
        { "a month", 30, noon, {}, "2026-02-14", "2026-03-15" },
        // Already the 16th in the user's zone.
        { "a week ahead of UTC", 7, QDateTime(QDate(2026, 3, 15), QTime(23, 30), QTimeZone::utc()), auckland,
            "2026-03-10", "2026-03-16" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clock->set(c.now);
        auto service = make(c.calendar);
        service->setDays(c.days);
        const qsizetype before = server.requests().size();
        refreshAndWait(*service);
        const auto sent = server.requests().mid(before);
        ASSERT_EQ(sent.size(), 4);
        QList<QByteArray> paths;
        for (const auto& r : sent) {
            paths << r.path;
            EXPECT_EQ(r.method, "GET");
            EXPECT_EQ(r.headers.value("authorization"), "Bearer df_secret");
            const QUrlQuery query(QString::fromLatin1(r.query));
            if (r.path == kRealtime) {
                EXPECT_TRUE(query.isEmpty());
                continue;
            }
            EXPECT_EQ(query.queryItemValue("startAt"), c.start);
            EXPECT_EQ(query.queryItemValue("endAt"), c.end);
            EXPECT_EQ(query.queryItemValue("limit"), r.path == kOverview ? QString() : QString("4"));
        }
        std::sort(paths.begin(), paths.end());
        EXPECT_EQ(paths, (QList<QByteArray> { kOverview, kPages, kRealtime, kReferrers }));
    }
}

TEST_F(AnalyticsServiceTest, PublishesTheFiguresAndFeedsThePillForItsProvider)
{
    struct Case {
        const char* name;
        std::optional<QString> provider;
        bool feedsPill;
    };
    const Case cases[] = {
        { "no provider chosen", std::nullopt, true },
        { "DataFast chosen", "datafast", true },
        { "Google chosen", "google", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.provider)
            defaults->setString("analytics_provider", *c.provider);
        else
            defaults->remove("analytics_provider");
        live.setLiveVisitors(77);
        auto service = make();
        QSignalSpy changed(service.get(), &AnalyticsService::changed);
        refreshAndWait(*service);
        EXPECT_EQ(service->figures(), connected());
        EXPECT_EQ(live.liveVisitors(), c.feedsPill ? std::optional<qint64>(5) : std::optional<qint64>(77));
        EXPECT_GE(changed.count(), 4);
    }
}

TEST_F(AnalyticsServiceTest, WithoutAKeyNothingIsSent)
{
    store->items.clear();
    auto service = make();
    service->refresh();
    service->start();
    settle();
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(service->figures(), AnalyticsFigures());
    EXPECT_FALSE(service->hasKey());
}

// A failed answer is never read as zero traffic: its figures stay as the last good read left
// them, marked outdated, and the pill drops a live count that is no longer live.
TEST_F(AnalyticsServiceTest, FailuresKeepTheLastFiguresMarkedAndSayWhy)
{
    struct Case {
        const char* name;
        QByteArray path;
        Reply reply;
        QString error;
    };
    Reply reset = json("", 200);
    reset.reset = true;
    const Case cases[] = {
        { "live count refused", kRealtime, json("{}", 403), "Key rejected (HTTP 403)" },
        { "live count unauthorised", kRealtime, json("{}", 401), "Key rejected (HTTP 401)" },
        { "live count server error", kRealtime, json("oops", 500), "HTTP 500" },
        { "live count too slow", kRealtime, json("{}", 200, kTimeoutMs * 4), "The request timed out." },
        { "live count connection dropped", kRealtime, reset, {} },
        { "totals server error", kOverview, json("oops", 500), "HTTP 500" },
        { "totals refused", kOverview, json("{}", 403), "Key rejected (HTTP 403)" },
        { "pages too slow", kPages, json("{}", 200, kTimeoutMs * 4), "The request timed out." },
        { "referrers connection dropped", kReferrers, reset, {} },
        // A page in place of the JSON is a failure, never zero traffic.
        { "live count garbled", kRealtime, json("<html>busy</html>"), "Unexpected response" },
        { "totals garbled", kOverview, json("<html>busy</html>"), "Unexpected response" },
        { "pages garbled", kPages, json("[1, 2]"), "Unexpected response" },
        { "referrers empty", kReferrers, json(""), "Unexpected response" },
        // A reply without the figures it must hold is a failure too, said in DataFast's own words
        // when it gave some.
        { "live count of another shape", kRealtime, json(R"({"status":"error","message":"something odd"})"),
            "DataFast: something odd" },
        { "totals without pageviews", kOverview, json(R"({"data":[{"visitors":11}]})"), "Unexpected response" },
        { "pages without rows", kPages, json(R"({"status":"success"})"), "Unexpected response" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        routeAll(5, 10);
        live.setLiveVisitors(std::nullopt);
        auto service = make();
        refreshAndWait(*service);
        ASSERT_EQ(service->figures(), connected());

        routeAll(6, 11);
        server.route(c.path, c.reply);
        refreshAndWait(*service);
        const AnalyticsFigures f = service->figures();
        if (c.error.isEmpty()) {
            EXPECT_FALSE(f.error->isEmpty());
            EXPECT_FALSE(f.error->startsWith("HTTP"));
        } else {
            EXPECT_EQ(f.error, c.error);
        }
        EXPECT_FALSE(f.loading);
        const bool liveFailed = c.path == kRealtime;
        EXPECT_EQ(f.liveVisitors, liveFailed ? 5 : 6);
        EXPECT_EQ(f.liveOutdated, liveFailed);
        EXPECT_EQ(live.liveVisitors(), liveFailed ? std::nullopt : std::optional<qint64>(6));
        // The failed part keeps the first refresh's figures; the rest are the second's.
        EXPECT_EQ(f.outdated, !liveFailed);
        EXPECT_EQ(f.visitors, c.path == kOverview ? 10 : 11);
        EXPECT_EQ(f.pageviews, 25);
        EXPECT_EQ(f.bounceRate, 41.6);
        EXPECT_EQ(f.pages, connected().pages);
        EXPECT_EQ(f.referrers, connected().referrers);

        // The next refresh where everything answers clears the error and the marks.
        routeAll(7, 12);
        refreshAndWait(*service);
        EXPECT_EQ(service->figures(), connected(7, 12));
        EXPECT_EQ(live.liveVisitors(), 7);
    }

    // A first connection that fails reads nothing: no figure, no live count.
    server.route(kRealtime, json("{}", 401));
    server.route(kOverview, json("{}", 401));
    server.route(kPages, json("{}", 401));
    server.route(kReferrers, json("{}", 401));
    auto service = make();
    refreshAndWait(*service);
    AnalyticsFigures refused;
    refused.liveOutdated = true;
    refused.outdated = true;
    refused.error = "Key rejected (HTTP 401)";
    EXPECT_EQ(service->figures(), refused);
}

// An answer counts only for the window, key and round it was asked for: a late one for a window
// left since never replaces the figures of the window shown.
TEST_F(AnalyticsServiceTest, ALateAnswerForAnotherWindowIsDropped)
{
    // The week's figures come five times slower than the month's.
    auto days = [](const LoopbackHttpServer::Request& r) {
        const QUrlQuery query(QString::fromLatin1(r.query));
        return QDate::fromString(query.queryItemValue("startAt"), Qt::ISODate)
                   .daysTo(QDate::fromString(query.queryItemValue("endAt"), Qt::ISODate))
            + 1;
    };
    const auto byWindow = [days](const QByteArray& month, const QByteArray& week) {
        return [days, month, week](const LoopbackHttpServer::Request& r) {
            return days(r) == 7 ? json(week, 200, 1000) : json(month, 200, 200);
        };
    };
    server.respond(kOverview, byWindow(R"({"data":[{"visitors":37020,"pageviews":90000}]})",
                                  R"({"data":[{"visitors":8638,"pageviews":20000}]})"));
    server.respond(kPages, byWindow(R"({"data":[{"path":"/month","visitors":9}]})", R"({"data":[{"path":"/week","visitors":2}]})"));
    server.respond(kReferrers, byWindow(R"({"data":[]})", R"({"data":[{"referrer":"week.example","visitors":1}]})"));
    auto service = make(platform::Calendar {}, 4000);
    service->setDays(30);
    refreshAndWait(*service);
    ASSERT_EQ(service->figures().visitors, 37020);

    // 7d, then back to 30d while the week is still on its way.
    service->setDays(7);
    EXPECT_EQ(service->figures().visitors, std::nullopt) << "the month's figures are not the week's";
    EXPECT_TRUE(service->figures().pages.isEmpty());
    service->refresh();
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 8; }));
    service->setDays(30);
    service->refresh();
    ASSERT_TRUE(waitUntil([&] { return http->completed() == 12; }, 5000));
    const AnalyticsFigures f = service->figures();
    EXPECT_EQ(f.days, 30);
    EXPECT_EQ(f.visitors, 37020);
    EXPECT_EQ(f.pageviews, 90000);
    EXPECT_EQ(f.pages, (AnalyticsBreakdown { { "/month", 9 } }));
    EXPECT_TRUE(f.referrers.isEmpty());
    EXPECT_FALSE(f.loading);
    EXPECT_EQ(f.liveVisitors, 5);
}

TEST_F(AnalyticsServiceTest, TheLiveCountsFailureWins)
{
    // The totals fail first, the live count later: the live count's reason stays on show.
    server.route(kOverview, json("oops", 500));
    server.route(kRealtime, json("{}", 403, 150));
    auto service = make();
    refreshAndWait(*service);
    settle(200);
    EXPECT_EQ(service->figures().error, "Key rejected (HTTP 403)");

    // A later refresh whose live count answers but whose totals fail shows the totals' failure.
    server.route(kRealtime, json(R"({"data":{"visitors":3}})"));
    refreshAndWait(*service);
    EXPECT_EQ(service->figures().error, "HTTP 500");
    EXPECT_EQ(service->figures().liveVisitors, 3);
}

TEST_F(AnalyticsServiceTest, DisconnectingDropsAnswersOnTheirWay)
{
    auto service = make();
    refreshAndWait(*service);
    live.setLiveVisitors(5);

    for (const QByteArray& path : { kRealtime, kOverview, kPages, kReferrers }) {
        Reply slow = json(path == kRealtime ? R"({"data":{"visitors":40}})" : R"({"data":[{"visitors":40}]})");
        slow.delayMs = 150;
        server.route(path, slow);
    }
    service->refresh();
    ASSERT_TRUE(waitUntil([&] { return service->figures().loading; }));
    service->clearKey();
    settle(500);

    // Nothing read with the key stays, on the pill neither; nothing refills them.
    EXPECT_EQ(service->figures(), AnalyticsFigures());
    EXPECT_EQ(live.liveVisitors(), std::nullopt);
    EXPECT_FALSE(service->hasKey());
    EXPECT_FALSE(store->items.contains({ "com.orvinta.keys", "datafast" }));
}

TEST_F(AnalyticsServiceTest, StoringAKeyRefreshesWithIt)
{
    store->items.clear();
    auto service = make();
    QSignalSpy refused(service.get(), &AnalyticsService::keyNotSaved);
    service->storeKey("df_new");
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 4; }));
    EXPECT_EQ(server.requests().first().headers.value("authorization"), "Bearer df_new");
    EXPECT_EQ(store->items.value({ "com.orvinta.keys", "datafast" }), "df_new");
    EXPECT_EQ(refused.size(), 0);

    store->status = platform::SecretStore::Status::Failed;
    service->storeKey("df_other");
    EXPECT_EQ(refused.size(), 1);
    settle();
    EXPECT_EQ(server.requests().size(), 4);
    EXPECT_TRUE(service->hasKey());
}

// The keyring answers late: the key is in use meanwhile, and a refusal takes it back with what
// was read with it.
TEST_F(AnalyticsServiceTest, KeyInUseWhileTheKeyringIsAskedAndTakenBackWhenItRefuses)
{
    store->items.clear();
    store->deferred = true;
    auto service = make();
    QSignalSpy refused(service.get(), &AnalyticsService::keyNotSaved);
    service->storeKey("df_new");
    EXPECT_TRUE(service->hasKey());
    ASSERT_TRUE(waitUntil([&] { return http->completed() == 4; }));
    EXPECT_EQ(server.requests().first().headers.value("authorization"), "Bearer df_new");
    EXPECT_EQ(service->figures(), connected());

    store->status = platform::SecretStore::Status::Failed;
    store->answerAll();
    EXPECT_EQ(refused.size(), 1);
    EXPECT_EQ(service->figures(), AnalyticsFigures());
    store->status = platform::SecretStore::Status::Ok;
    store->answerAll();
    EXPECT_FALSE(service->hasKey());
}

TEST_F(AnalyticsServiceTest, KeyTheKeyringKeptOnDisconnectComesBackWithAnError)
{
    auto service = make();
    refreshAndWait(*service);
    store->deferred = true;
    service->clearKey();
    EXPECT_FALSE(service->hasKey());
    EXPECT_EQ(service->figures().error, std::nullopt);

    store->status = platform::SecretStore::Status::Failed;
    store->answerAll();
    EXPECT_TRUE(service->hasKey());
    EXPECT_EQ(service->figures().error, "Couldn't remove the key from your keyring");
    EXPECT_EQ(store->items.value({ "com.orvinta.keys", "datafast" }), "df_secret");
}

TEST_F(AnalyticsServiceTest, StartingTwiceRefreshesOnce)
{
    auto service = make();
    service->start();
    service->start();
    settle();
    EXPECT_EQ(server.requests().size(), 4);
}

/*
 * Runs RatesService against a loopback HTTP server, a settable clock and a new defaults store. A
 * test first sets routes and stored values and then makes the service, because the cached table
 * has to be there right after creation. ensureFresh() starts a load, the event loop finishes it
 * inside loaded() or waitUntil(), and the outcome is read from the service, the defaults and the
 * server's request list. The second source is asked when the first gives no usable table, and a
 * table less than an hour old sends no request.
 */
#include "platform/Defaults.h"
#include "platform/Platform.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestEnvironment.h"
#include "support/fakes/FakeClock.h"
#include "widgets/RatesService.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using Reply = testing::orvinta::LoopbackHttpServer::Reply;
using Table = QMap<QString, double>;
using testing::orvinta::LoopbackHttpServer;
using testing::orvinta::waitUntil;

namespace {

const QByteArray kPrimaryPath = "/v6/latest/USD";
// Registered without a query although the service asks for /v1/latest?base=USD, so the server
// matches routes on the path alone.
const QByteArray kFallbackPath = "/v1/latest";
const QByteArray kPrimaryBody = R"({"result":"success","base_code":"USD","rates":{"USD":1,"EUR":0.92,"GBP":0.79}})";
const QByteArray kFallbackBody = R"({"amount":1.0,"base":"USD","rates":{"EUR":0.93}})";
// Short enough to wait out in a test, yet above the 150 ms delay used to hold a load open. The
// reply meant to come too late waits five times as long, 2000 ms.
constexpr int kTimeoutMs = 400;

Reply json(const QByteArray& body, int status = 200, int delayMs = 0)
{
    return { status, body, "application/json", delayMs, {} };
}

// Lets the event loop run a while, so a request that should not happen has its chance.
void settle(int ms = 200)
{
    // The condition never holds, so this always takes the full time. Use it where a count must
    // stay put, not to wait for something to happen.
    waitUntil([] { return false; }, ms);
}

class RatesServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Installed before any service is made, so that freshness and date stamps follow the
        // test's clock and not the real time.
        platform::Platform::install<platform::Clock>(clock);
        defaults = std::make_unique<platform::Defaults>(testing::orvinta::freshPath("rates"));
        // Both sources are pointed at the local server through the defaults. A test that needs
        // other addresses sets them before it calls make().
        defaults->setString("rates_primary_base_url", server.url("/").toString());
        defaults->setString("rates_fallback_base_url", server.url("").toString());
    }
    void TearDown() override { platform::Platform::install<platform::Clock>(nullptr); }

    // The service writes its cache into these same defaults, which is why a second make() acts as
    // a later launch. The services are locals of the tests and so are destroyed before the
    // fixture's defaults.
    std::unique_ptr<RatesService> make() { return std::make_unique<RatesService>(*defaults, kTimeoutMs); }
    // Writes the three keys a finished load leaves behind. The table differs from those the server
    // sends (EUR is 0.5 here, 0.92 or 0.93 there), so a test can tell a cached table from a loaded
    // one.
    void storeCache(const QDateTime& when, const QString& source = "Frankfurter (ECB)")
    {
        defaults->setData("rates_cache", R"({"USD":1,"EUR":0.5,"CHF":0.8})");
        defaults->setDate("rates_cache_date", when);
        defaults->setString("rates_source", source);
    }
    // Raw request targets in order of arrival, with any query still attached.
    QList<QByteArray> targets() const
    {
        QList<QByteArray> out;
        for (const auto& r : server.requests())
            out << r.target;
        return out;
    }
    // Call it after ensureFresh(), since it ends as soon as loading() is false. The 5 s limit
    // leaves ample room for two time-outs of 400 ms each.
    bool loaded(RatesService& s) { return waitUntil([&] { return !s.loading(); }, 5000); }

    std::shared_ptr<testing::orvinta::FakeClock> clock = std::make_shared<testing::orvinta::FakeClock>();
    LoopbackHttpServer server;
    std::unique_ptr<platform::Defaults> defaults;
};

} // namespace

TEST_F(RatesServiceTest, FirstStartHasOnlyTheDollar)
{
    auto service = make();
    EXPECT_EQ(service->rates(), (Table { { "USD", 1 } }));
    EXPECT_FALSE(service->isFresh());
    // Without a date there is no text at all, rather than an empty one.
    EXPECT_EQ(service->updatedText(clock->now()), std::nullopt);
    EXPECT_EQ(service->source(), "ExchangeRate-API");
    ASSERT_EQ(service->currencies().size(), 1);
    EXPECT_EQ(service->currencies().first().id, "USD");
}

TEST_F(RatesServiceTest, FirstSourceAnswers)
{
    server.route(kPrimaryPath, json(kPrimaryBody));
    server.route(kFallbackPath, json(kFallbackBody));
    auto service = make();
    // Set up before ensureFresh(), so a signal at the start of the load would be counted too. One
    // is expected for the whole load, however many fields it changes.
    QSignalSpy changed(service.get(), &RatesService::changed);
    service->ensureFresh();
    ASSERT_TRUE(loaded(*service));
    // Both routes would answer, so a single target shows that the second source was not asked.
    EXPECT_EQ(targets(), QList<QByteArray> { kPrimaryPath });
    EXPECT_EQ(server.requests().first().method, "GET");
    EXPECT_EQ(service->rates(), (Table { { "USD", 1 }, { "EUR", 0.92 }, { "GBP", 0.79 } }));
    EXPECT_EQ(service->source(), "ExchangeRate-API");
    EXPECT_EQ(service->updated(), clock->now());
    EXPECT_FALSE(service->failed());
    EXPECT_TRUE(service->isFresh());
    EXPECT_EQ(changed.count(), 1);

    // What a later launch reads back.
    EXPECT_EQ(defaults->stringValue("rates_source"), "ExchangeRate-API");
    // The fake clock stands still during the load, so the stamp can be compared exactly.
    EXPECT_EQ(defaults->dateValue("rates_cache_date"), clock->now());
    auto again = make();
    EXPECT_EQ(again->rates(), service->rates());
    EXPECT_EQ(again->updated(), clock->now());
    EXPECT_TRUE(again->isFresh());
}

TEST_F(RatesServiceTest, FallsBackToTheSecondSource)
{
    struct Case {
        const char* name;
        Reply primary;
    };
    // The error result arrives with status 200, so the body alone has to cause the fallback. The
    // slow reply has a good body but comes after 2000 ms, past the 400 ms limit.
    const Case cases[] = {
        { "error result", json(R"({"result":"error","error-type":"quota-reached"})", 200) },
        { "server error without a body", json("", 500) },
        { "another base", json(R"({"base_code":"EUR","rates":{"USD":1.08,"GBP":0.85}})") },
        { "slower than the time-out", json(kPrimaryBody, 200, kTimeoutMs * 5) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case ended with a fresh table in the cache. Left there, it would make
        // ensureFresh() send nothing and the request count would be 0.
        for (const char* key : { "rates_cache", "rates_cache_date", "rates_source" })
            defaults->remove(key);
        // A server for each case starts the request list at zero and keeps the delayed reply of
        // one case away from the others.
        LoopbackHttpServer local;
        defaults->setString("rates_primary_base_url", local.url("/").toString());
        defaults->setString("rates_fallback_base_url", local.url("/").toString());
        local.route(kPrimaryPath, c.primary);
        local.route(kFallbackPath, json(kFallbackBody));
        auto service = make();
        service->ensureFresh();
        ASSERT_TRUE(loaded(*service));
        ASSERT_EQ(local.requests().size(), 2);
        EXPECT_EQ(local.requests().at(1).target, "/v1/latest?base=USD");
        EXPECT_EQ(service->rates(), (Table { { "USD", 1 }, { "EUR", 0.93 } }));
        EXPECT_EQ(service->source(), "Frankfurter (ECB)");
        EXPECT_FALSE(service->failed());
    }
}

TEST_F(RatesServiceTest, BothFailingKeepsTheCachedTable)
{
    // 7200 s is past the one-hour limit, so the table is usable but stale and ensureFresh() has to
    // send.
    const QDateTime twoHoursAgo = clock->now().addSecs(-7200);
    storeCache(twoHoursAgo);
    server.route(kPrimaryPath, json("oops", 503));
    // Valid JSON with status 200, but a table holding only the dollar is refused, so this counts
    // as a failure like the 503.
    server.route(kFallbackPath, json(R"({"rates":{"USD":1}})"));
    auto service = make();
    EXPECT_EQ(service->rates(), (Table { { "USD", 1 }, { "EUR", 0.5 }, { "CHF", 0.8 } }));
    EXPECT_FALSE(service->isFresh());

    int calls = 0;
    service->ensureFresh([&] { ++calls; });
    ASSERT_TRUE(loaded(*service));
    // Gives a retry or a second callback time to show up before the counts are checked.
    settle();
    EXPECT_EQ(server.requests().size(), 2);
    // The callback runs after a failed load as well, so callers must check failed() and not take
    // the call as success.
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(service->failed());
    EXPECT_EQ(service->rates(), (Table { { "USD", 1 }, { "EUR", 0.5 }, { "CHF", 0.8 } }));
    // A failed load leaves date, source and stored bytes as they were, so they go on describing
    // the table still held.
    EXPECT_EQ(service->updated(), twoHoursAgo);
    EXPECT_EQ(service->source(), "Frankfurter (ECB)");
    EXPECT_EQ(defaults->dateValue("rates_cache_date"), twoHoursAgo);
    EXPECT_EQ(defaults->dataValue("rates_cache"), QByteArray(R"({"USD":1,"EUR":0.5,"CHF":0.8})"));
}

TEST_F(RatesServiceTest, NothingListeningFailsToo)
{
    // Here the connection itself fails, with no HTTP status or body to judge. Both sources get the
    // same dead address so that the fallback fails too.
    defaults->setString("rates_primary_base_url", "http://127.0.0.1:1/");
    defaults->setString("rates_fallback_base_url", "http://127.0.0.1:1/");
    auto service = make();
    bool ran = false;
    service->ensureFresh([&] { ran = true; });
    ASSERT_TRUE(waitUntil([&] { return ran; }));
    EXPECT_TRUE(service->failed());
    EXPECT_EQ(service->updated(), std::nullopt);
}

TEST_F(RatesServiceTest, CallbacksQueuedDuringALoadRunOnceInOrderAfterTheFieldsChange)
{
    // The 150 ms delay keeps the first load open while the later calls join it.
    server.route(kPrimaryPath, json(kPrimaryBody, 200, 150));
    auto service = make();
    QStringList log;
    // The source has this same name before any load, so ":fresh" is the part that proves the
    // fields changed before the callback ran.
    service->ensureFresh([&] { log << "a:" + service->source() + (service->isFresh() ? ":fresh" : ""); });
    // A call without a callback during a load is allowed; it adds neither a request nor a log
    // entry.
    service->ensureFresh();
    service->ensureFresh([&] {
        log << "b";
        // Asking again from a callback once the table is fresh runs at once.
        service->ensureFresh([&] { log << "b-again"; });
    });
    service->ensureFresh([&] { log << "c"; });
    EXPECT_TRUE(log.isEmpty());
    ASSERT_TRUE(loaded(*service));
    settle();
    EXPECT_EQ(server.requests().size(), 1);
    // "b-again" comes before "c" because the nested call finds a fresh table and runs its callback
    // inside "b", ahead of the rest of the queue.
    EXPECT_EQ(log, QStringList({ "a:ExchangeRate-API:fresh", "b", "b-again", "c" }));
}

TEST_F(RatesServiceTest, AFreshTableSendsNothing)
{
    // One second short of the limit: 3599 s is fresh, 3600 s is not.
    storeCache(clock->now().addSecs(-3599));
    auto service = make();
    EXPECT_TRUE(service->isFresh());
    bool ran = false;
    service->ensureFresh([&] { ran = true; });
    // Checked without running the event loop, so the callback must have run before ensureFresh()
    // returned.
    EXPECT_TRUE(ran);
    service->ensureFresh();
    settle();
    EXPECT_TRUE(server.requests().isEmpty());

    // A table stamped in the future is fresh as well.
    storeCache(clock->now().addDays(3));
    EXPECT_TRUE(make()->isFresh());
    // An hour old is stale.
    storeCache(clock->now().addSecs(-3600));
    EXPECT_FALSE(make()->isFresh());
}

TEST_F(RatesServiceTest, WhatTheCacheHoldsAtCreation)
{
    struct Case {
        const char* name;
        std::function<void(platform::Defaults&)> store;
        Table rates;
        bool hasDate;
        QString source;
    };
    const Table cached { { "USD", 1 }, { "EUR", 0.5 }, { "CHF", 0.8 } };
    const Table initial { { "USD", 1 } };
    const QDateTime when = QDateTime(QDate(2026, 3, 14), QTime(7, 30), QTimeZone::utc());
    // Stores a valid date and source around the given bytes, so that only the bytes can be the
    // cause of a refusal. The returned function captures by value because it is called later, from
    // the case table.
    const auto cache = [when](const QByteArray& bytes) {
        return [bytes, when](platform::Defaults& d) {
            d.setData("rates_cache", bytes);
            d.setDate("rates_cache_date", when);
            d.setString("rates_source", "ExchangeRate-API");
        };
    };
    // A cached table is taken whole or not at all: one zero or text rate refuses it, whereas in a
    // reply that rate alone is dropped. The date of a refused table is ignored with it. Text
    // stored under the cache key is refused even when it is good JSON.
    const Case cases[] = {
        { "no source stored", [](platform::Defaults& d) {
             // A date stored without a source is not used: the table is kept, the source takes its
             // initial name and updated() stays empty.
             d.setData("rates_cache", R"({"USD":1,"EUR":0.5,"CHF":0.8})");
             d.setDate("rates_cache_date", QDateTime::currentDateTimeUtc());
         },
            cached, false, "ExchangeRate-API" },
        { "date stored as a number", [](platform::Defaults& d) {
             d.setData("rates_cache", R"({"USD":1,"EUR":0.5,"CHF":0.8})");
             // A number is not read as a date, yet the table and its source are still used.
             d.setDouble("rates_cache_date", 7.9e8);
             d.setString("rates_source", "Frankfurter (ECB)");
         },
            cached, false, "Frankfurter (ECB)" },
        { "cache stored as text", [](platform::Defaults& d) { d.setString("rates_cache", R"({"USD":1,"EUR":0.5})"); },
            initial, false, "ExchangeRate-API" },
        { "not JSON", cache("{USD:1"), initial, false, "ExchangeRate-API" },
        { "a rate that is text", cache(R"({"USD":1,"EUR":"0.5"})"), initial, false, "ExchangeRate-API" },
        { "a zero rate", cache(R"({"USD":1,"EUR":0})"), initial, false, "ExchangeRate-API" },
        { "an array", cache(R"([1,2])"), initial, false, "ExchangeRate-API" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* key : { "rates_cache", "rates_cache_date", "rates_source" })
            defaults->remove(key);
        c.store(*defaults);
        auto service = make();
        EXPECT_EQ(service->rates(), c.rates);
        EXPECT_EQ(service->updated().has_value(), c.hasDate);
        EXPECT_EQ(service->source(), c.source);
        // No case here ends with a date, and without one even a usable table is stale.
        EXPECT_FALSE(service->isFresh());
    }
}

TEST_F(RatesServiceTest, UpdatedText)
{
    const QDateTime loadedAt = clock->now();
    storeCache(loadedAt);
    auto service = make();
    const QLocale english("en_US");
    EXPECT_EQ(service->updatedText(loadedAt.addMSecs(59900), english), "updated just now");
    // A time before the load, as after the clock was set back, reads as just now and not as a
    // negative age.
    EXPECT_EQ(service->updatedText(loadedAt.addSecs(-600), english), "updated just now");
    EXPECT_EQ(service->updatedText(loadedAt.addSecs(60), english), "updated 1 min. ago");
    // Part units are cut off: 7205 s gives 2 hours.
    EXPECT_EQ(service->updatedText(loadedAt.addSecs(2 * 3600 + 5), english), "updated 2 hr. ago");
    EXPECT_EQ(service->updatedText(loadedAt.addDays(3), english), "updated 3 days ago");
    // The locale shapes only the relative time; the word "updated" stays as it is.
    EXPECT_EQ(service->updatedText(loadedAt.addSecs(300), QLocale("de_DE")), "updated vor 5 Min.");
}

TEST_F(RatesServiceTest, CurrenciesConvertThroughTheDollar)
{
    storeCache(clock->now());
    auto service = make();
    const QList<UnitDef> units = service->currencies();
    QStringList ids;
    for (const UnitDef& u : units)
        ids << u.id + "/" + u.name;
    EXPECT_EQ(ids, QStringList({ "CHF/CHF", "EUR/EUR", "USD/USD" }));
    // Rates are units per dollar, so 10 EUR at 0.5 make 10 / 0.5 = 20 dollars, and those 20
    // dollars at 0.8 make 16 CHF. The indexes rely on the list being sorted by code.
    EXPECT_EQ(units.at(1).toBase(10), 20);
    EXPECT_EQ(units.at(0).fromBase(20), 16);
}

/*
 * Runs the revenue service against the loopback server and checks what it keeps and shows: today's
 * sales, the pill total, banners, history, saved keys and Dodo settlements. A test sets routes and
 * settings, builds the service with make(), starts a refresh or a history load and waits for the
 * loading flags to fall before it looks. Replies can be delayed or changed between calls, which is
 * how overlapping polls, a change of store and failures are brought about. Time comes from the
 * fixture's clock, which moves only when a test advances it, while polls and reply delays run in
 * real time.
 */
#include "RevenueFixture.h"
#include "business/CurrencyText.h"
#include "business/RevenueService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QUrlQuery>
#include <gtest/gtest.h>

using testing::orvinta::LoopbackHttpServer;
using testing::orvinta::waitUntil;
using Reply = LoopbackHttpServer::Reply;
using Request = LoopbackHttpServer::Request;

namespace {

const QDateTime kNow = testing::orvinta::kRevenueNow;

// delayMs holds the answer back on the server, so that a test can act while the request is still
// open.
Reply json(const QByteArray& body, int status = 200, int delayMs = 0)
{
    return Reply { status, body, "application/json", delayMs, {} };
}

// Gives the first value of that name, decoded, or an empty string when there is none; stripePage()
// takes the latter for the first page.
QString item(const Request& r, const QString& name)
{
    for (const auto& [key, value] : QUrlQuery(QString::fromUtf8(r.query)).queryItems(QUrl::FullyDecoded)) {
        if (key == name)
            return value;
    }
    return {};
}

// A Stripe charge of `cents` dollars cents made `minutes` after today's midnight.
QJsonObject charge(const QString& id, int cents, int minutes)
{
    // The fixture's clock stands at 09:30, which is minute 570, so smaller values lie in the past
    // of the same day. The minutes decide the order of the sales.
    const QDateTime at = QDateTime(kNow.date(), QTime(0, 0), QTimeZone::utc()).addSecs(minutes * 60);
    return { { "id", id }, { "paid", true }, { "amount", cents }, { "currency", "usd" }, { "created", at.toSecsSinceEpoch() } };
}

// hasMore makes the service ask for another page, with the id of the last row as its cursor, so
// the order of rows matters when it is set.
QByteArray charges(const QList<QJsonObject>& rows, bool hasMore = false)
{
    QJsonArray data;
    for (const auto& r : rows)
        data.append(r);
    return QJsonDocument(QJsonObject { { "data", data }, { "has_more", hasMore } }).toJson(QJsonDocument::Compact);
}

void settle(int ms = 300)
{
    // The condition never holds, so the full time passes. It goes before checks that nothing more
    // has happened, which no condition could wait for.
    waitUntil([] { return false; }, ms);
}

// The service is a member of this class and the objects it is built from belong to the base, so it
// is destroyed before them.
class RevenueServiceTest : public testing::orvinta::RevenueFixture {
protected:
    // Under the loopback server unless told otherwise.
    RevenueService& make(bool mocked = true)
    {
        // The returned reference is good until the next make() or service.reset(). Provider and
        // keys have to be in place before the call where a test relies on them from the start.
        service = std::make_unique<RevenueService>(*defaults, *keychain, *rates, center, mockBase(mocked));
        service->setCalendar(platform::Calendar {});
        return *service;
    }
    // The path is matched whole and without its query, so "/payments" does not take in the
    // settlement lookups below it.
    QList<Request> requestsTo(const QByteArray& path) const
    {
        QList<Request> out;
        for (const auto& r : server.requests()) {
            if (r.path == path)
                out << r;
        }
        return out;
    }
    // Works straight after loadHistory() because that raises the flag before it returns. If it did
    // not, the wait would end at once, before the first reply.
    bool historyDone() { return waitUntil([&] { return !service->historyLoading(); }, 10000); }

    std::unique_ptr<RevenueService> service;
};

TEST(CurrencyTextTest, FormatsInTheLocaleOrFallsBack)
{
    // The code may be in lower case, and yen is shown without decimals. Without a usable code, as
    // with U$D, a bare number rounded to two decimals is left: 3.14159 gives 3.14.
    EXPECT_EQ(CurrencyText::format(12.5, "usd", "en_US"), "$12.50");
    EXPECT_EQ(CurrencyText::format(12.5, "EUR", "en_GB"), "€12.50");
    EXPECT_EQ(CurrencyText::format(500, "JPY", "en_US"), "¥500");
    EXPECT_EQ(CurrencyText::format(3.14159, "", "en_US"), "3.14");
    EXPECT_EQ(CurrencyText::format(3.14159, "U$D", "en_US"), "3.14");
}

// Every provider's today page under a test server: the sale shows, the pill gets the total, and
// the placeholder key goes out even with a real key stored.
TEST_F(RevenueServiceTest, EachProviderRefreshesTodayWithThePlaceholderKey)
{
    struct Case {
        RevenueProvider provider;
        QByteArray path;
        QByteArray body;
    };
    // Each body is one sale of 12.50 at 01:00 in its store's own form: 1250 as a number, "1250" as
    // text for Paddle, "12.50" in major units for Shopify. Only Stripe's names a currency; the
    // others fall back to dollars, hence the one expected total.
    const QList<Case> cases {
        { RevenueProvider::Stripe, "/v1/charges", charges({ charge("s1", 1250, 60) }) },
        { RevenueProvider::Polar, "/v1/orders/",
            R"({"items":[{"id":"s1","paid":true,"created_at":"2026-03-14T01:00:00Z","net_amount":1250}]})" },
        { RevenueProvider::Dodo, "/payments",
            R"({"items":[{"payment_id":"s1","status":"succeeded","created_at":"2026-03-14T01:00:00Z","total_amount":1250}]})" },
        { RevenueProvider::Lemon, "/v1/orders",
            R"({"data":[{"id":"s1","attributes":{"status":"paid","created_at":"2026-03-14T01:00:00Z","total":1250}}]})" },
        { RevenueProvider::Gumroad, "/v2/sales", R"({"sales":[{"id":"s1","created_at":"2026-03-14T01:00:00Z","price":1250}]})" },
        { RevenueProvider::Paddle, "/transactions",
            R"({"data":[{"id":"s1","status":"completed","billed_at":"2026-03-14T01:00:00Z","details":{"totals":{"total":"1250"}}}]})" },
        { RevenueProvider::Shopify, "/admin/api/2024-10/orders.json",
            R"({"orders":[{"id":1,"financial_status":"paid","created_at":"2026-03-14T01:00:00Z","total_price":"12.50"}]})" },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.path.toStdString());
        const QString raw = RevenueProviders::toRaw(k.provider);
        // The stored key has a colon so that it would also split as a Shopify key, with "secret"
        // as the token. The header check below looks for that word.
        store->items.insert({ "com.orvinta.keys", raw }, "sk_live_real:secret");
        // Written before make(), since the new service reports this provider before anything has
        // been started.
        defaults->setString("revenue_provider", raw);
        // Dodo asks for the payment's settlement too; it has none here.
        server.route("/payments/s1", json("{}"));
        server.route(k.path, json(k.body));
        RevenueService& s = make();
        EXPECT_TRUE(s.hasKey());
        EXPECT_EQ(s.provider(), k.provider);
        s.start();
        // The sale alone is not enough to wait for: with loading also over, the error and the
        // total below belong to a finished refresh.
        ASSERT_TRUE(waitUntil([&] { return s.sales().size() == 1 && !s.loading(); }));
        EXPECT_EQ(s.sales().first().amount, 12.5);
        EXPECT_FALSE(s.error());
        EXPECT_EQ(center.revenueToday(), "$12.50");
        // The server's list runs on over the rounds of this loop, so requests of earlier providers
        // are checked again as well.
        for (const auto& r : server.requests()) {
            EXPECT_EQ(r.headers.value("authorization"), "Bearer fake");
            EXPECT_FALSE(r.headers.value("x-shopify-access-token").contains("secret"));
        }
        EXPECT_EQ(s.pollIntervalMs(), 3000);
        // Ends this provider's polling before the next round changes the routes and the setting.
        service.reset();
    }
}

TEST_F(RevenueServiceTest, PollsAgainEveryThreeSecondsUnderATestServer)
{
    server.route("/v1/charges", json(charges({})));
    RevenueService& s = make();
    s.start();
    // A second start() must not set a second poll going beside the first, so the waits below are
    // for exactly one request and then exactly two.
    s.start();
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
    // The limit of ten seconds leaves ample room for the poll interval of 3000 ms, which runs in
    // real time.
    EXPECT_TRUE(waitUntil([&] { return server.requests().size() == 2; }, 10000));
}

TEST_F(RevenueServiceTest, BannersOnlyForSalesAfterTheFirstRefreshOldestFirst)
{
    QList<QJsonObject> rows { charge("a", 1000, 60) };
    // The handler holds rows by reference, so assigning new rows below changes what the next
    // refresh is told.
    server.respond("/v1/charges", [&](const Request&) { return json(charges(rows)); });
    QStringList banners;
    // The signal also comes when a banner goes away, and then there is no text to collect.
    QObject::connect(&center, &LiveActivityCenter::bannerChanged, [&] {
        if (center.banner())
            banners << *center.banner();
    });
    RevenueService& s = make();
    s.refresh();
    ASSERT_TRUE(waitUntil([&] { return s.sales().size() == 1 && !s.loading(); }));
    // Gives a banner time to appear. The sale from the first refresh was there before the service
    // looked, so it is a starting point and no news.
    settle();
    EXPECT_TRUE(banners.isEmpty());

    // Newest first as the store sends them.
    rows = { charge("d", 400, 300), charge("b", 200, 100), charge("c", 300, 200), charge("a", 1000, 60) };
    s.refresh();
    ASSERT_TRUE(waitUntil([&] { return banners.size() == 3; }));
    // By time the new sales are b at minute 100, c at 200 and d at 300, the reverse of d, c, b.
    // Sale a is already known and gets no second banner. The list itself stays newest first, and
    // the total is 10 + 2 + 3 + 4 = 19.
    EXPECT_EQ(banners, QStringList({ "+$2.00", "+$3.00", "+$4.00" }));
    EXPECT_EQ(s.sales().first().id, "d");
    EXPECT_EQ(center.revenueToday(), "$19.00");
}

TEST_F(RevenueServiceTest, FailedRefreshesKeepTheLastSales)
{
    struct Case {
        Reply reply;
        QString error;
    };
    // 401 and 403 are worded as a matter of the key, other statuses by their number. A reply with
    // status 200 can fail too: "[1,2]" is valid JSON but no object, and the last row lacks its
    // amount.
    const QList<Case> cases {
        { json("{}", 401), "Key rejected (HTTP 401)" },
        { json("{}", 403), "Key rejected (HTTP 403)" },
        { json("{}", 500), "HTTP 500" },
        { json("not json"), "Unexpected response" },
        { json("[1,2]"), "Unexpected response" },
        { json(""), "Unexpected response" },
        // A page without its sales, or with a sale it cannot read, is no day without sales.
        { json(R"({"error":{"type":"invalid_request_error","message":"Invalid API Key"}})"), "Unexpected response" },
        { json(R"({"data":[{"id":"ch_x","paid":true,"created":1773446400}]})"), "Unexpected response" },
    };
    // One good refresh first, so that there is something for the failures to leave in place.
    server.route("/v1/charges", json(charges({ charge("a", 1000, 60) })));
    RevenueService& s = make();
    s.refresh();
    ASSERT_TRUE(waitUntil([&] { return s.sales().size() == 1 && !s.loading(); }));
    EXPECT_FALSE(s.outdated());
    for (const Case& k : cases) {
        server.route("/v1/charges", k.reply);
        s.refresh();
        // This wait counts on refresh() setting loading before it returns; otherwise it would end
        // on the state of the previous case.
        ASSERT_TRUE(waitUntil([&] { return !s.loading(); }));
        EXPECT_EQ(s.error(), k.error);
        EXPECT_TRUE(s.outdated());
        EXPECT_EQ(s.sales().size(), 1);
        // A failure touches neither the sales nor the pill, which keeps its amount and is not
        // blanked. outdated() is what tells that the figures are old.
        EXPECT_EQ(center.revenueToday(), "$10.00");
    }
    Reply reset = json("");
    // The connection breaks without any HTTP status. The wording of such an error is not fixed
    // here, only that there is some.
    reset.reset = true;
    server.route("/v1/charges", reset);
    s.refresh();
    ASSERT_TRUE(waitUntil([&] { return !s.loading(); }));
    ASSERT_TRUE(s.error());
    EXPECT_FALSE(s.error()->isEmpty());
    EXPECT_EQ(s.sales().size(), 1);

    // A good reply clears the error again.
    server.route("/v1/charges", json(charges({})));
    s.refresh();
    ASSERT_TRUE(waitUntil([&] { return !s.loading() && !s.error(); }));
    EXPECT_FALSE(s.outdated());
}

// Polls overlap when the store is slow: an older poll answering after a newer one, with its sales
// or with a failure, changes nothing.
TEST_F(RevenueServiceTest, ALateAnswerToAnOlderPollIsDropped)
{
    // Both late answers are held for 800 ms, long enough for the second poll to go out and be
    // answered first.
    const struct {
        const char* name;
        Reply late;
    } cases[] = {
        { "older sales", json(charges({ charge("a", 1000, 60) }), 200, 800) },
        { "a failure", json("<html>busy</html>", 503, 800) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int asked = 0;
        server.respond("/v1/charges", [&](const Request&) {
            // The first request gets the late answer and those after it two sales, so the size of
            // the list tells which poll had the last word.
            return ++asked == 1 ? c.late : json(charges({ charge("a", 1000, 60), charge("b", 500, 90) }));
        });
        // The server's count runs on over both rounds, so it is compared with its value at the
        // start of this one.
        const int before = server.answered();
        RevenueService& s = make();
        s.refresh();
        // The first poll must have reached the server before the second is sent. Otherwise either
        // of them could be the one that gets the late answer.
        ASSERT_TRUE(waitUntil([&] { return asked == 1; }));
        s.refresh();
        // A refresh goes out even with an older one open, and loading is over once the newer is
        // answered, without waiting for the older.
        ASSERT_TRUE(waitUntil([&] { return s.sales().size() == 2 && !s.loading(); }));
        ASSERT_TRUE(waitUntil([&] { return server.answered() == before + 2; }));
        // The server has answered both by now; this leaves time for the late answer to be read and
        // dropped.
        settle(400);
        EXPECT_EQ(s.sales().size(), 2);
        EXPECT_EQ(s.error(), std::nullopt);
        EXPECT_FALSE(s.outdated());
        EXPECT_EQ(center.revenueToday(), "$15.00");
        service.reset();
    }
}

TEST_F(RevenueServiceTest, PillTotalIsInTheChosenCurrencyOrEmpty)
{
    server.route("/v1/charges", json(charges({ charge("a", 1000, 60) })));
    defaults->setString("revenue_currency", "EUR");
    RevenueService& s = make();
    s.refresh();
    ASSERT_TRUE(waitUntil([&] { return s.sales().size() == 1; }));
    // The fixture's table has 0.5 euros to the dollar, so 10 dollars are 5 euros.
    EXPECT_EQ(center.revenueToday(), "€5.00");
    defaults->setString("revenue_currency", "CHF");
    // Works the total out again from the sales at hand, without a request. The table has no rate
    // for francs, so the pill stays empty and shows no sum in a wrong currency.
    s.updateNotchTotal();
    EXPECT_EQ(center.revenueToday(), "");

    server.route("/v1/charges", json(charges({})));
    defaults->setString("revenue_currency", "USD");
    s.refresh();
    ASSERT_TRUE(waitUntil([&] { return s.sales().isEmpty(); }));
    // No sales is a known result and reads as zero, unlike the empty text for a total that cannot
    // be worked out.
    EXPECT_EQ(center.revenueToday(), "$0.00");
}

// Stripe pages by the last id: page n of the walk answers with the ids after it.
Reply stripePage(const Request& r, int pages, int failingPage = -1)
{
    const QString after = item(r, "starting_after");
    // Page n holds one charge with the id "p" and n, so the cursor "p4" leads to page 5, and no
    // cursor to page 0. The default failingPage of -1 matches none of them.
    const int page = after.isEmpty() ? 0 : after.mid(1).toInt() + 1;
    if (page == failingPage)
        return json("{}", 500);
    // Pages count from 0, so with pages = 9 the one with index 8 is the last and says that there
    // is no more.
    return json(charges({ charge("p" + QString::number(page), 100, 10) }, page + 1 < pages));
}

TEST_F(RevenueServiceTest, HistoryWalkStopsAtTwelveRequests)
{
    // A hundred pages are far more than the walk may take, so it is the limit that ends it and not
    // the store.
    server.respond("/v1/charges", [](const Request& r) { return stripePage(r, 100); });
    RevenueService& s = make();
    s.loadHistory(false);
    ASSERT_TRUE(historyDone());
    // Would let a thirteenth request arrive, if one were sent.
    settle();
    EXPECT_EQ(requestsTo("/v1/charges").size(), 12);
    EXPECT_EQ(s.history().size(), 12);
    ASSERT_TRUE(s.historyLoadedAt());
    // Pages were left: the history is whole only from the last sale read on.
    EXPECT_EQ(s.historyFrom(), s.history().last().date);
    // 59 days before today's midnight.
    EXPECT_EQ(item(requestsTo("/v1/charges").first(), "created[gte]"),
        QString::number(QDateTime(QDate(2026, 1, 14), QTime(0, 0), QTimeZone::utc()).toSecsSinceEpoch()));
}

TEST_F(RevenueServiceTest, FailingSeventhPageKeepsThePreviousHistory)
{
    // Held by reference in the handler: the first walk runs without a failure, the second with the
    // one set below.
    int failing = -1;
    server.respond("/v1/charges", [&](const Request& r) { return stripePage(r, 9, failing); });
    RevenueService& s = make();
    s.loadHistory(false);
    ASSERT_TRUE(historyDone());
    ASSERT_EQ(s.history().size(), 9);
    // The walk reached the last page, so the history has no gap and no start date has to be given.
    EXPECT_EQ(s.historyFrom(), std::nullopt);
    const QDateTime loadedAt = *s.historyLoadedAt();

    // Index 6 is the seventh page, so six good pages are read before the failure and must not
    // replace the old history.
    failing = 6;
    // Moves the clock a second on, so that a load time wrongly renewed by the failed walk would
    // differ from the old one.
    clock->advance(1000);
    s.loadHistory(true);
    ASSERT_TRUE(historyDone());
    EXPECT_EQ(s.error(), "HTTP 500");
    EXPECT_EQ(s.history().size(), 9);
    EXPECT_EQ(s.historyLoadedAt(), loadedAt);
    // Nine requests for the first walk and seven for the second, which ends at the failing page
    // and does not try again.
    EXPECT_EQ(requestsTo("/v1/charges").size(), 9 + 7);
}

TEST_F(RevenueServiceTest, HistoryStaysFreshForFiveMinutesUnlessEmpty)
{
    QByteArray body = charges({ charge("a", 100, 10) });
    server.respond("/v1/charges", [&](const Request&) { return json(body); });
    RevenueService& s = make();
    s.loadHistory(false);
    ASSERT_TRUE(historyDone());
    s.loadHistory(false);
    // 299 seconds is just inside the five minutes, and the two seconds added below make 301, just
    // outside. Only the clock moves, so the test does not have to wait.
    clock->advance(299 * 1000);
    s.loadHistory(false);
    settle();
    EXPECT_EQ(requestsTo("/v1/charges").size(), 1);
    clock->advance(2 * 1000);
    s.loadHistory(false);
    ASSERT_TRUE(historyDone());
    EXPECT_EQ(requestsTo("/v1/charges").size(), 2);
    // True asks again however fresh the history is.
    s.loadHistory(true);
    ASSERT_TRUE(historyDone());
    EXPECT_EQ(requestsTo("/v1/charges").size(), 3);

    body = charges({});
    s.loadHistory(true);
    ASSERT_TRUE(historyDone());
    // The history has just been loaded but is empty, and an empty one is not held to be fresh. So
    // this call asks without being forced, the fifth request in all.
    s.loadHistory(false);
    ASSERT_TRUE(historyDone());
    EXPECT_EQ(requestsTo("/v1/charges").size(), 5);
}

TEST_F(RevenueServiceTest, LateRepliesAfterSwitchOrDisconnectAreDropped)
{
    // The 400 ms leave time to disconnect or switch while the replies are open; the waits of 800
    // ms below outlast them.
    server.route("/v1/charges", json(charges({ charge("a", 1000, 60) }), 200, 400));
    server.route("/v1/orders/", json(R"({"items":[]})"));
    RevenueService& s = make();

    // Disconnected while today's and the history's replies are on their way.
    s.refresh();
    s.loadHistory(false);
    // Today's page and the history's first page ask for the same path, so two requests mean that
    // both are on their way.
    ASSERT_TRUE(waitUntil([&] { return requestsTo("/v1/charges").size() == 2; }));
    s.clearKey();
    settle(800);
    EXPECT_TRUE(s.sales().isEmpty());
    EXPECT_TRUE(s.history().isEmpty());
    EXPECT_EQ(center.revenueToday(), "");
    EXPECT_FALSE(s.historyLoading());

    // Switched to another store meanwhile: the first store's sales never show.
    s.refresh();
    // Refreshing still works after clearKey(), because under the test server the placeholder key
    // is used. The request must be out before the switch, or no late reply would be tested.
    ASSERT_TRUE(waitUntil([&] { return requestsTo("/v1/charges").size() == 3; }));
    s.setProvider(RevenueProvider::Polar);
    EXPECT_EQ(defaults->stringValue("revenue_provider"), "polar");
    settle(800);
    EXPECT_TRUE(s.sales().isEmpty());
    EXPECT_FALSE(s.loading());
    // The switch itself asks for the new store's today page, once, without a refresh() from the
    // test.
    EXPECT_EQ(requestsTo("/v1/orders/").size(), 1);
}

// Pages that run oldest first and are cut short lack the newest sales: none of the history is whole.
TEST_F(RevenueServiceTest, AHistoryCutShortOldestFirstIsWholeNowhere)
{
    server.respond("/v1/charges", [](const Request& r) {
        const QString after = item(r, "starting_after");
        const int page = after.isEmpty() ? 0 : after.mid(1).toInt() + 1;
        // Page n is dated n minutes after midnight, so later pages hold newer sales, and the store
        // says each time that there is more.
        return json(charges({ charge("p" + QString::number(page), 100, page) }, true));
    });
    RevenueService& s = make();
    s.loadHistory(false);
    ASSERT_TRUE(historyDone());
    ASSERT_EQ(s.history().size(), 12);
    // The walk stops at twelve pages with newer sales unread. Taking the date of the last sale
    // read would claim too much, so the start is put at the present moment.
    EXPECT_EQ(s.historyFrom(), kNow);
}

// A store chosen while the other store's history is still coming in gets its own history at once;
// the other store's late pages change nothing.
TEST_F(RevenueServiceTest, AnotherStoresHistoryIsAskedForAtOnce)
{
    // Stripe answers after 400 ms and Polar after 200 ms, so Stripe's page can still arrive after
    // the other store's history is complete.
    server.route("/v1/charges", json(charges({ charge("a", 1000, 60) }), 200, 400));
    server.route("/v1/orders/", json(R"({"items":[]})", 200, 200));
    RevenueService& s = make();
    s.loadHistory(false);
    ASSERT_TRUE(waitUntil([&] { return requestsTo("/v1/charges").size() == 1; }));
    s.setProvider(RevenueProvider::Polar);
    // Switching ends the old load at once. With the flag left up, the new store's load could be
    // taken for one already running.
    EXPECT_FALSE(s.historyLoading());
    s.loadHistory(false);
    EXPECT_TRUE(s.historyLoading());
    ASSERT_TRUE(historyDone());
    ASSERT_TRUE(s.historyLoadedAt());
    // Time for Stripe's late page to come in. Its sale must not turn up in the empty Polar
    // history.
    settle(400);
    EXPECT_TRUE(s.history().isEmpty());
    EXPECT_FALSE(s.historyLoading());
    // Today's page and the history's first.
    EXPECT_EQ(requestsTo("/v1/orders/").size(), 2);
}

TEST_F(RevenueServiceTest, SavedKeysAreTrimmedAndARefusingKeyringKeepsTheOldOne)
{
    server.route("/v1/charges", json(charges({})));
    RevenueService& s = make();
    s.saveKey("  rk_live_abc \n");
    EXPECT_EQ(store->items.value({ "com.orvinta.keys", "stripe" }), "rk_live_abc");
    // Saving a key also sets off a refresh, which is the request awaited here. The placeholder is
    // sent and not the key just saved.
    ASSERT_TRUE(waitUntil([&] { return !server.requests().isEmpty(); }));
    EXPECT_EQ(server.requests().first().headers.value("authorization"), "Bearer fake");

    store->status = platform::SecretStore::Status::Failed;
    s.saveKey("rk_live_new");
    EXPECT_EQ(s.error(), "Couldn't save the key to your keyring.");
    // Set back before the next lines look, so they test what was kept and not a keyring that is
    // still failing.
    store->status = platform::SecretStore::Status::Ok;
    EXPECT_EQ(store->items.value({ "com.orvinta.keys", "stripe" }), "rk_live_abc");
    EXPECT_EQ(keychain->get("stripe"), "rk_live_abc");

    // A keyring that answers late: gone at once, back with an error when it keeps the key.
    store->deferred = true;
    // With the answer held back, the key is gone from the keychain before the keyring has agreed
    // to the removal.
    s.clearKey();
    EXPECT_EQ(keychain->get("stripe"), std::nullopt);
    // The status is set before answerAll() so that the waiting removal is answered with a failure,
    // which brings the key back.
    store->status = platform::SecretStore::Status::Failed;
    store->answerAll();
    EXPECT_EQ(s.error(), "Couldn't remove the key from your keyring");
    EXPECT_EQ(keychain->get("stripe"), "rk_live_abc");
    store->status = platform::SecretStore::Status::Ok;
    store->deferred = false;

    // Nothing is left of this after trimming, and saving nothing removes the stored key.
    s.saveKey(" \t\n");
    EXPECT_FALSE(store->items.contains({ "com.orvinta.keys", "stripe" }));
}

TEST_F(RevenueServiceTest, WithoutATestServerAndKeyNothingIsAsked)
{
    RevenueService& s = make(false);
    EXPECT_FALSE(s.isMock());
    EXPECT_FALSE(s.hasKey());
    // Once a minute against the real stores, compared with every three seconds under a test
    // server.
    EXPECT_EQ(s.pollIntervalMs(), 60000);
    s.refresh();
    s.loadHistory(true);
    // Both flags can be read straight away, as a load that had begun would have raised them before
    // returning.
    EXPECT_FALSE(s.loading());
    EXPECT_FALSE(s.historyLoading());
}

TEST_F(RevenueServiceTest, UnsplittableShopifyKeyShowsTheKeyForm)
{
    defaults->setString("revenue_provider", "shopify");
    store->items.insert({ "com.orvinta.keys", "shopify" }, "no colon here");
    // Built without the test server, since under one this key would stand for the demonstration
    // shop and no error would show.
    RevenueService& s = make(false);
    s.refresh();
    EXPECT_EQ(s.error(), "Enter the store and token as store.myshopify.com:token");
    EXPECT_FALSE(s.loading());
    s.loadHistory(true);
    EXPECT_FALSE(s.historyLoading());
}

QByteArray dodoPayments(int count, const QString& day = "2026-03-14")
{
    // Payments of 10.00 dollars with the ids pay_0, pay_1 and so on, which the settlement routes
    // of the tests are named after.
    QJsonArray items;
    for (int i = 0; i < count; ++i)
        items.append(QJsonObject { { "payment_id", QString("pay_%1").arg(i) }, { "status", "succeeded" },
            { "created_at", day + "T01:00:00Z" }, { "total_amount", 1000 }, { "currency", "USD" } });
    return QJsonDocument(QJsonObject { { "items", items } }).toJson(QJsonDocument::Compact);
}

TEST_F(RevenueServiceTest, DodoSettlementsAreLookedUpAndCached)
{
    defaults->setString("revenue_provider", "dodo");
    // An entry from long ago goes when the cache is next written.
    defaults->setObject("revenue_dodo_settled",
        QJsonObject { { "pay_old", QJsonObject { { "amount", 1 }, { "currency", "EUR" }, { "date", "2025-01-01T00:00:00.000Z" } } } });
    server.route("/payments", json(dodoPayments(25)));
    QSet<QString> failing { "/payments/pay_3" };
    for (int i = 0; i < 25; ++i) {
        const QByteArray path = "/payments/pay_" + QByteArray::number(i);
        // failing is held by reference so that clearing it later mends the route. path is copied,
        // because it ends with each turn of the loop while the handler lives on.
        server.respond(path, [&failing, path](const Request&) {
            if (failing.contains(path))
                return json("{}", 500);
            return json(R"({"settlement_amount":900,"settlement_currency":"eur"})");
        });
    }
    // The closing slash leaves out the requests for the list itself, so only lookups of single
    // payments are counted.
    auto lookups = [&] {
        int n = 0;
        for (const auto& r : server.requests())
            n += r.path.startsWith("/payments/") ? 1 : 0;
        return n;
    };
    RevenueService& s = make();
    s.refresh();
    ASSERT_TRUE(waitUntil([&] { return s.sales().size() == 25 && !s.loading(); }));
    EXPECT_EQ(lookups(), 25);
    int settledCount = 0;
    for (const Sale& sale : s.sales())
        settledCount += sale.currency == "EUR" ? 1 : 0;
    // The payment whose lookup failed stays in the list with its own dollars, so one failure costs
    // neither the sale nor the other 24.
    EXPECT_EQ(settledCount, 24);
    const QJsonObject cache = defaults->objectValue("revenue_dodo_settled").value_or(QJsonObject());
    // The failed lookup is not remembered, which is what lets the next pass try it again.
    EXPECT_EQ(cache.size(), 24);
    EXPECT_FALSE(cache.contains("pay_old"));
    // Kept in major units: 900 becomes 9.0.
    EXPECT_EQ(cache.value("pay_0").toObject().value("amount").toDouble(), 9.0);
    EXPECT_EQ(cache.value("pay_0").toObject().value("currency").toString(), "EUR");

    // The next pass asks only for the failed one.
    failing.clear();
    s.refresh();
    // 25 lookups from the first pass and one for pay_3; the other 24 come from the cache.
    ASSERT_TRUE(waitUntil([&] { return lookups() == 26 && !s.loading(); }));
    settle();
    EXPECT_EQ(lookups(), 26);
    for (const Sale& sale : s.sales())
        EXPECT_EQ(sale.currency, "EUR");
    EXPECT_EQ(defaults->objectValue("revenue_dodo_settled")->size(), 25);
}

// Today's page and the history settle one after the other, never one skipped for the other, and
// every payment is asked for once.
TEST_F(RevenueServiceTest, DodoHistoryLoadedDuringTodaysLookupsIsSettledToo)
{
    defaults->setString("revenue_provider", "dodo");
    server.route("/payments", json(dodoPayments(30)));
    // A delay of 5 ms for each answer stretches the lookups out, so that the history can arrive
    // while today's are still running.
    for (int i = 0; i < 30; ++i)
        server.route("/payments/pay_" + QByteArray::number(i),
            json(R"({"settlement_amount":850,"settlement_currency":"EUR"})", 200, 5));
    RevenueService& s = make();
    s.refresh();
    s.loadHistory(true);
    // The load time is part of the wait because the flags alone would also be down after a history
    // load that failed.
    ASSERT_TRUE(waitUntil([&] { return !s.loading() && !s.historyLoading() && s.historyLoadedAt(); }, 10000));
    ASSERT_EQ(s.history().size(), 30);
    // Both lists hold the same 30 payments, and each must show the settled 8.50 euros and not the
    // 10.00 dollars of the payment.
    for (const Sale& sale : s.history() + s.sales()) {
        EXPECT_EQ(sale.amount, 8.5);
        EXPECT_EQ(sale.currency, "EUR");
    }
    int lookups = 0;
    for (const auto& r : server.requests())
        lookups += r.path.startsWith("/payments/") ? 1 : 0;
    // One lookup for each payment and not 60, although today's page and the history both need the
    // result.
    EXPECT_EQ(lookups, 30);
    // 30 × 8.50 EUR at 0.5 EUR to the dollar.
    EXPECT_EQ(center.revenueToday(), "$510.00");
}

} // namespace

/*
 * Runs a real StocksService against an HTTP server on the local machine and checks what it
 * requests, keeps and saves. A test stores the ticker list, sets the server's routes, builds the
 * service and then calls it. Replies arrive through the event loop, so results are awaited with
 * waitUntil, while list changes and saves are checked right after the call. The delays in the
 * replies create the orders of events under test, such as a removal or a newer request overtaking
 * an answer.
 */
#include "platform/Defaults.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestEnvironment.h"
#include "widgets/StocksService.h"

#include <gtest/gtest.h>
#include <memory>

using Reply = testing::orvinta::LoopbackHttpServer::Reply;
using testing::orvinta::LoopbackHttpServer;
using testing::orvinta::waitUntil;

namespace {

// Both places marked %1 take the symbol, since arg() replaces each occurrence of the lowest
// marker. The order of the arg() calls must therefore follow the numbers.
QByteArray chart(const char* symbol, double price, double previous = 100)
{
    return QStringLiteral(R"({"chart":{"result":[{"meta":{"symbol":"%1","regularMarketPrice":%2,"chartPreviousClose":%3,
        "shortName":"%1 Inc."},"indicators":{"quote":[{"close":[1,2,3]}]}}]}})")
        .arg(QLatin1String(symbol))
        .arg(price)
        .arg(previous)
        .toUtf8();
}

// A delay holds the answer back, which leaves the test time to act while the request is under way.
Reply ok(const QByteArray& body, int delayMs = 0)
{
    return { 200, body, "application/json", delayMs, {} };
}

// The condition is never met, so the full time passes. Used before checking that something did not
// happen, where an immediate check would pass too early.
void settle(int ms = 200)
{
    waitUntil([] { return false; }, ms);
}

class StocksServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The address must be stored before a service is built and asked to refresh, or the
        // requests would not go to the test server.
        defaults = std::make_unique<platform::Defaults>(testing::orvinta::freshPath("stocks"));
        defaults->setString("stocks_base_url", server.url("/").toString());
    }
    // Building a service sends no request by itself, which the tests that count requests rely on.
    // A second service on the same defaults shows what was really saved.
    std::unique_ptr<StocksService> make() { return std::make_unique<StocksService>(*defaults); }
    // The ticker goes into the path as it is listed, so a list holding "aapl" needs a route in
    // lower case.
    void routeChart(const char* ticker, const Reply& reply) { server.route(QByteArray("/v8/finance/chart/") + ticker, reply); }
    // Paths come in the order the server recorded them and stay encoded, so escapes can be
    // checked.
    QList<QByteArray> paths() const
    {
        QList<QByteArray> out;
        for (const auto& r : server.requests())
            out << r.path;
        return out;
    }

    LoopbackHttpServer server;
    // Services are built on a reference to this object. They are locals of the test bodies and so
    // are gone before the fixture's members are destroyed.
    std::unique_ptr<platform::Defaults> defaults;
};

} // namespace

TEST_F(StocksServiceTest, StoredListIsReadVerbatimOrFallsBackToTheDefaults)
{
    EXPECT_EQ(make()->symbols(), QStringList({ "AAPL", "MSFT", "NVDA", "BTC-USD" }));

    // The empty entry between the commas is dropped, but the case of the letters is left alone:
    // normalising belongs to add(), not to reading.
    defaults->setString("stock_symbols", "aapl,,MSFT");
    EXPECT_EQ(make()->symbols(), QStringList({ "aapl", "MSFT" }));

    // A list emptied by the user is saved as empty, and the next service must not mistake that for
    // a list never stored and bring back the defaults.
    auto service = make();
    service->remove("aapl");
    service->remove("MSFT");
    EXPECT_EQ(defaults->stringValue("stock_symbols", "unset"), "");
    EXPECT_TRUE(make()->symbols().isEmpty());
}

TEST_F(StocksServiceTest, FetchesEveryTickerInParallelAndKeepsOldQuotesOnFailure)
{
    defaults->setString("stock_symbols", "aapl,MSFT,BAD");
    // Each reply waits long enough that only parallel requests all arrive before the first ends.
    routeChart("aapl", ok(chart("AAPL", 110), 1500));
    routeChart("MSFT", ok(chart("MSFT", 90), 1500));
    routeChart("BAD", { 404, R"({"chart":{"result":null,"error":{"code":"Not Found"}}})", "application/json", 1500, {} });
    auto service = make();
    service->refresh();
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 3; }));
    EXPECT_TRUE(service->quotes().isEmpty());
    EXPECT_TRUE(service->loading());
    // The ticker that failed has no earlier quote, so it appears among the failed ones alone and
    // quotes() stays at two.
    ASSERT_TRUE(waitUntil([&] { return service->quotes().size() == 2 && service->failed().size() == 1; }));
    // Compared as a list, so the requests must also go out in the order of the tickers.
    EXPECT_EQ(paths(), QList<QByteArray>({ "/v8/finance/chart/aapl", "/v8/finance/chart/MSFT", "/v8/finance/chart/BAD" }));
    EXPECT_EQ(server.requests().first().headers.value("user-agent"), "Mozilla/5.0");
    EXPECT_EQ(server.requests().first().query, "range=1d&interval=15m");
    // Keyed as listed, not by the symbol in the reply.
    ASSERT_TRUE(service->quotes().contains("aapl"));
    EXPECT_EQ(service->quotes()["aapl"].price, 110);
    EXPECT_TRUE(service->failed().contains("BAD"));
    // The 404 with its "Not Found" body puts the ticker in unknown() as well as in failed(). Other
    // failures are expected in failed() alone.
    EXPECT_EQ(service->unknown(), QSet<QString>({ "BAD" }));

    // A failed reply for a ticker with a quote keeps the quote; the next good one clears the mark.
    routeChart("aapl", ok("<html>busy</html>"));
    service->refresh();
    ASSERT_TRUE(waitUntil([&] { return service->failed().contains("aapl"); }));
    EXPECT_EQ(service->quotes()["aapl"].price, 110);
    EXPECT_FALSE(service->unknown().contains("aapl")) << "a garbled answer does not make the ticker unknown";
    routeChart("aapl", ok(chart("AAPL", 120)));
    service->refresh();
    // The mark has to last until the good reply is in. If refresh() cleared it at the start, this
    // wait would end at once and the price would still be 110.
    ASSERT_TRUE(waitUntil([&] { return !service->failed().contains("aapl"); }));
    EXPECT_EQ(service->quotes()["aapl"].price, 120);
}

TEST_F(StocksServiceTest, AServiceOutOfReachKnowsNoTickerAsUnknown)
{
    defaults->setString("stock_symbols", "AAPL,MSFT");
    // Nothing is expected to listen on port 1, so the connection fails without any HTTP answer.
    // The longer limit below leaves room for systems that are slow to report that.
    defaults->setString("stocks_base_url", "http://127.0.0.1:1/");
    auto service = make();
    service->refresh();
    ASSERT_TRUE(waitUntil([&] { return service->failed().size() == 2; }, 30000));
    EXPECT_TRUE(service->unknown().isEmpty());

    // The service answering with an error is no verdict on the ticker either.
    defaults->setString("stocks_base_url", server.url("/").toString());
    routeChart("AAPL", { 500, R"({"chart":{"result":null,"error":{"code":"Internal Server Error"}}})", "application/json", 0, {} });
    routeChart("MSFT", { 429, "Too Many Requests", "text/plain", 0, {} });
    // A new service starts without failures, so the wait below cannot be met by the two left from
    // the first half.
    service = make();
    service->refresh();
    ASSERT_TRUE(waitUntil([&] { return service->failed().size() == 2; }));
    EXPECT_TRUE(service->unknown().isEmpty());
}

TEST_F(StocksServiceTest, AddNormalisesAppendsOnceSavesAndRefreshesEverything)
{
    defaults->setString("stock_symbols", "MSFT");
    routeChart("MSFT", ok(chart("MSFT", 90)));
    routeChart("AAPL", ok(chart("AAPL", 110)));
    auto service = make();

    // The space inside cannot be normalised, so the call must neither change the list nor send a
    // request. The pause afterwards gives a wrongly sent request time to show up.
    service->add("Apple Inc");
    settle();
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(service->symbols(), QStringList({ "MSFT" }));

    service->add(" aapl ");
    EXPECT_EQ(service->symbols(), QStringList({ "MSFT", "AAPL" }));
    EXPECT_EQ(defaults->stringValue("stock_symbols", ""), "MSFT,AAPL");
    // MSFT was never refreshed before, so two quotes prove that adding a ticker fetches the whole
    // list and not just the new entry.
    ASSERT_TRUE(waitUntil([&] { return service->quotes().size() == 2; }));

    // A duplicate leaves the list as it is but still refreshes: two requests from the first add
    // and two from this one make four.
    service->add("msft");
    EXPECT_EQ(service->symbols(), QStringList({ "MSFT", "AAPL" }));
    EXPECT_TRUE(waitUntil([&] { return server.requests().size() == 4; }));
}

TEST_F(StocksServiceTest, ARemovedTickersLateReplyIsDropped)
{
    defaults->setString("stock_symbols", "AAPL,MSFT");
    // The 400 ms delay makes sure the removal falls between the request and its answer. The later
    // pause of 600 ms outlasts it, so the answer would have arrived by then.
    routeChart("AAPL", ok(chart("AAPL", 110), 400));
    routeChart("MSFT", ok(chart("MSFT", 90)));
    auto service = make();
    service->refresh();
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 2; }));
    service->remove("AAPL");
    ASSERT_TRUE(waitUntil([&] { return service->quotes().contains("MSFT"); }));
    settle(600);
    EXPECT_FALSE(service->quotes().contains("AAPL"));
    // However the pending request ends, it must not leave a failure mark for a ticker that is no
    // longer listed.
    EXPECT_FALSE(service->failed().contains("AAPL"));
    EXPECT_EQ(defaults->stringValue("stock_symbols", ""), "MSFT");
}

// A stored value may hold anything; it must never reach another path of the service.
TEST_F(StocksServiceTest, ACraftedStoredTickerStaysOnePathSegment)
{
    defaults->setString("stock_symbols", "../../v1/finance/search?q=x#y%2F");
    auto service = make();
    service->refresh();
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
    // The percent sign is escaped too: %2F turns into %252F, so decoding it once gives back the
    // stored text and not a slash.
    EXPECT_EQ(server.requests().first().path, "/v8/finance/chart/..%2F..%2Fv1%2Ffinance%2Fsearch%3Fq=x%23y%252F");
    EXPECT_EQ(server.requests().first().query, "range=1d&interval=15m");
    // No route matches this path, so the ticker fails. It is marked under the raw stored text, not
    // under the escaped form.
    EXPECT_TRUE(waitUntil([&] { return service->failed().contains("../../v1/finance/search?q=x#y%2F"); }));
    EXPECT_EQ(defaults->stringValue("stock_symbols", ""), "../../v1/finance/search?q=x#y%2F");
}

TEST_F(StocksServiceTest, StartRefreshesAndKeepsOneTimerUntilStopped)
{
    defaults->setString("stock_symbols", "AAPL");
    routeChart("AAPL", ok(chart("AAPL", 110)));
    auto service = make();
    // Each start() refreshes at once, which accounts for two requests for one ticker. One stop()
    // is enough afterwards, so starts are not counted.
    service->start();
    service->start();
    EXPECT_TRUE(service->isRunning());
    EXPECT_TRUE(waitUntil([&] { return server.requests().size() == 2; }));
    service->stop();
    EXPECT_FALSE(service->isRunning());
    // The requests have reached the server but their answers may still be on the way. Stopping
    // must not throw them away.
    EXPECT_TRUE(waitUntil([&] { return service->quotes().size() == 1; }));
}

TEST_F(StocksServiceTest, SearchWaitsForAPauseAndAbortsTheOlderRequest)
{
    // Answered in a piece after a while, so the server notices a client that hangs up first.
    using Stream = LoopbackHttpServer::Stream;
    server.route("/v1/finance/search",
        Stream { 200, { { 500, R"({"quotes":[{"symbol":"AAPL","quoteType":"EQUITY","shortname":"Apple Inc.","exchDisp":"NASDAQ"}]})" } }, false, false });
    auto service = make();

    // One character is too short to search for, so the service does not even enter the searching
    // state.
    service->search("a");
    EXPECT_FALSE(service->searching());
    EXPECT_TRUE(service->matches().isEmpty());

    // Keystrokes inside the pause send only the last text.
    service->search("ap");
    // The state turns true with the keystroke, before a request is sent. Waiting for it to turn
    // false right after search() is therefore reliable.
    EXPECT_TRUE(service->searching());
    service->search("app");
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
    EXPECT_EQ(server.requests()[0].query, "q=app&quotesCount=8&newsCount=0&listsCount=0");
    EXPECT_EQ(server.requests()[0].headers.value("user-agent"), "Mozilla/5.0");

    // A newer text while the reply is on its way aborts the transfer.
    service->search("appl");
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 2; }));
    EXPECT_TRUE(waitUntil([&] { return server.aborts() == 1; }));
    // The end of the aborted transfer must not be taken for the end of the search, as the newer
    // one is still running.
    EXPECT_TRUE(service->searching());
    ASSERT_TRUE(waitUntil([&] { return !service->searching(); }));
    ASSERT_EQ(service->matches().size(), 1);
    EXPECT_EQ(service->matches()[0].symbol, "AAPL");
    EXPECT_EQ(server.requests()[1].query, "q=appl&quotesCount=8&newsCount=0&listsCount=0");

    EXPECT_EQ(service->matchesQuery(), "appl");
    EXPECT_EQ(service->searchError(), std::nullopt);

    // A short text clears them at once.
    service->search(" ");
    EXPECT_TRUE(service->matches().isEmpty());
    EXPECT_FALSE(service->searching());
}

// The results of one text are not those of the next: a search that fails drops them and says so,
// whatever way it fails.
TEST_F(StocksServiceTest, AFailedSearchDropsTheEarlierTextsResultsAndSaysWhy)
{
    const QByteArray sap = R"({"quotes":[{"symbol":"SAP","quoteType":"EQUITY","shortname":"SAP Corp","exchDisp":"XETRA"}]})";
    // Two of the answers come with status 200 and fail on their content, so they share one
    // message. An HTTP error status is named in the message instead.
    const struct {
        const char* name;
        Reply reply;
        const char* error;
    } cases[] = {
        { "not JSON", ok("not json"), "Couldn't search: Unexpected response" },
        { "an error page", { 500, "<html>oops</html>", "text/html", 0, {} }, "Couldn't search: HTTP 500" },
        { "another shape", ok(R"({"finance":{"result":null,"error":{"code":"Bad Request"}}})"),
            "Couldn't search: Unexpected response" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto service = make();
        // A search that finds something comes first. Without a match to lose, the empty list
        // checked later would prove nothing.
        server.route("/v1/finance/search", ok(sap));
        service->search("SAP");
        ASSERT_TRUE(waitUntil([&] { return !service->searching(); }));
        ASSERT_EQ(service->matches().size(), 1);

        server.route("/v1/finance/search", c.reply);
        service->search("SAPPHIRE");
        // Read while the search is still waiting: an error is reported when the search has ended,
        // not before.
        EXPECT_EQ(service->searchError(), std::nullopt);
        ASSERT_TRUE(waitUntil([&] { return !service->searching(); }));
        EXPECT_TRUE(service->matches().isEmpty());
        EXPECT_EQ(service->matchesQuery(), "SAPPHIRE");
        EXPECT_EQ(service->searchError(), QString(c.error));

        // Nothing found is no failure.
        server.route("/v1/finance/search", ok(R"({"count":0,"quotes":[]})"));
        service->search("SAPPHIRES");
        ASSERT_TRUE(waitUntil([&] { return !service->searching(); }));
        EXPECT_TRUE(service->matches().isEmpty());
        EXPECT_EQ(service->searchError(), std::nullopt);
    }
}

// A ticker's older request answering after a newer one, well or badly, changes nothing.
TEST_F(StocksServiceTest, ALateAnswerToASupersededRequestIsDropped)
{
    const struct {
        const char* name;
        Reply late;
    } cases[] = {
        { "an older price", ok(chart("AAPL", 390.23), 1500) },
        { "a failure", { 503, "<html>busy</html>", "text/html", 1500, {} } },
        { "a wrong shape", ok(R"({"status":"error"})", 1500) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A server for each case keeps its request and answer counts starting at zero, which the
        // waits below depend on.
        LoopbackHttpServer quotes;
        defaults->setString("stocks_base_url", quotes.url("/").toString());
        defaults->setString("stock_symbols", "AAPL");
        int asked = 0;
        // The first request gets the late answer and later ones get 391.23 at once, so the newer
        // request finishes first.
        quotes.respond("/v8/finance/chart/AAPL", [&](const auto&) { return ++asked == 1 ? c.late : ok(chart("AAPL", 391.23)); });
        quotes.route("/v8/finance/chart/MSFT", ok(chart("MSFT", 90)));
        auto service = make();
        service->refresh();
        ASSERT_TRUE(waitUntil([&] { return quotes.requests().size() == 1; }));
        // Adding a ticker asks for every quote again.
        service->add("MSFT");
        ASSERT_TRUE(waitUntil([&] { return service->quotes().value("AAPL").price == 391.23; }));
        // Three answers are the late one, the repeated AAPL and MSFT. The pause that follows lets
        // the service handle the late one, which would otherwise set the price to 390.23 or mark a
        // failure.
        ASSERT_TRUE(waitUntil([&] { return quotes.answered() == 3; }));
        settle(500);
        EXPECT_EQ(service->quotes().value("AAPL").price, 391.23);
        EXPECT_FALSE(service->failed().contains("AAPL"));
    }
}

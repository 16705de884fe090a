/*
 * Drives a StocksView through key presses and clicks and reads the result from its child widgets,
 * found by type and object name. Behind it stand a real StocksService and a local HTTP server, so
 * a key press runs the full way from the field through the service and back into rows. Showing the
 * view starts the fetching and hiding it stops it. The view may follow a change in the service a
 * moment later, so tests wait briefly after the service's own state is reached and look the rows
 * up again.
 */
#include "app/OutdatedMark.h"
#include "platform/Defaults.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestEnvironment.h"
#include "widgets/Sparkline.h"
#include "widgets/StockRows.h"
#include "widgets/StocksService.h"
#include "widgets/StocksView.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

using Reply = testing::orvinta::LoopbackHttpServer::Reply;
using testing::orvinta::LoopbackHttpServer;
using testing::orvinta::waitUntil;

namespace {

Reply ok(const QByteArray& body)
{
    return { 200, body, "application/json", 0, {} };
}

// The closes are pasted in as JSON text, so a test can pass an empty array or a single value as
// easily as a full series.
QByteArray chart(const char* symbol, double price, double previous, const char* closes)
{
    return QStringLiteral(R"({"chart":{"result":[{"meta":{"symbol":"%1","regularMarketPrice":%2,"chartPreviousClose":%3,
        "shortName":"%1 Inc.","fullExchangeName":"NasdaqGS"},"indicators":{"quote":[{"close":%4}]}}]}})")
        .arg(QLatin1String(symbol))
        .arg(price)
        .arg(previous)
        .arg(QLatin1String(closes))
        .toUtf8();
}

const QByteArray kSearch = R"({"quotes":[
    {"symbol":"AAPL","quoteType":"EQUITY","shortname":"Apple Inc.","exchDisp":"NASDAQ"},
    {"symbol":"APLE","quoteType":"EQUITY","shortname":"Apple Hospitality REIT","exchDisp":"NYSE"}]})";

class StocksViewTest : public ::testing::Test {
protected:
    // These routes are the starting point for each test. Setting a route again replaces its answer
    // for later requests, which is how a test makes a working ticker or search fail midway.
    void SetUp() override
    {
        defaults = std::make_unique<platform::Defaults>(testing::orvinta::freshPath("stocksview"));
        defaults->setString("stocks_base_url", server.url("/").toString());
        server.route("/v8/finance/chart/AAPL", ok(chart("AAPL", 110, 100, "[1,2,3]")));
        server.route("/v8/finance/chart/MSFT", ok(chart("MSFT", 90, 100, "[5]")));
        // What the quote service answers for a ticker it does not know.
        server.route("/v8/finance/chart/GONE",
            { 404, R"({"chart":{"result":null,"error":{"code":"Not Found","description":"No data found"}}})",
                "application/json", 0, {} });
        server.route("/v1/finance/search", ok(kSearch));
    }
    // The stored list and draft must be set before this call. Call it once per test: a second call
    // would destroy the service while the view built on it still exists.
    void make()
    {
        service = std::make_unique<StocksService>(*defaults);
        view = std::make_unique<StocksView>(*service, *defaults);
        view->resize(420, 260);
    }
    // The search covers hidden children too, so an empty result means the rows do not exist, not
    // just that they are out of sight. Tests index the rows in the order of the list.
    QList<WatchRow*> watchRows() const { return view->findChildren<WatchRow*>(); }
    QList<ResultRow*> resultRows() const { return view->findChildren<ResultRow*>(); }
    QLabel* label(QWidget* in, const char* name) const { return in->findChild<QLabel*>(name); }
    // Real key events add to what the field already holds, so typing "SAP" and then "PHIRE" leaves
    // "SAPPHIRE".
    void type(const QString& text)
    {
        view->field()->setFocus();
        QTest::keyClicks(view->field(), text);
    }

    // Members are destroyed from the last to the first: the view goes before the service and the
    // defaults it was built on, and the server goes last.
    LoopbackHttpServer server;
    std::unique_ptr<platform::Defaults> defaults;
    std::unique_ptr<StocksService> service;
    std::unique_ptr<StocksView> view;
};

} // namespace

TEST_F(StocksViewTest, WatchRowsShowLoadingNotFoundAndQuotes)
{
    defaults->setString("stock_symbols", "AAPL,MSFT,GONE,WAIT,BUSY");
    // A delay of a minute outlasts the test, which keeps this ticker in its loading state.
    server.route("/v8/finance/chart/WAIT", { 200, chart("WAIT", 1, 1, "[]"), "application/json", 60000, {} });
    server.route("/v8/finance/chart/BUSY", { 503, "<html>Service unavailable</html>", "text/html", 0, {} });
    make();
    view->show();
    // AAPL and MSFT have quotes, GONE and BUSY have failed. WAIT is in neither set, so waiting for
    // all five would time out.
    ASSERT_TRUE(waitUntil([&] { return service->quotes().size() == 2 && service->failed().size() == 2; }));
    waitUntil([] { return false; }, 50);
    const auto rows = watchRows();
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(label(rows[0], "ticker")->text(), "AAPL");
    EXPECT_EQ(label(rows[0], "detail")->text(), "AAPL Inc. · NasdaqGS");
    EXPECT_EQ(label(rows[0], "price")->text(), "$110.00");
    EXPECT_EQ(label(rows[0], "change")->text(), "+10.00%");
    EXPECT_EQ(rows[0]->findChild<Sparkline*>()->values(), (std::vector<double> { 1, 2, 3 }));
    // A single close draws no line but the figures still show.
    EXPECT_EQ(label(rows[1], "change")->text(), QStringLiteral("\u221210.00%"));
    // The line takes the colour of the row's quote. MSFT fell and AAPL rose, so their colours have
    // to differ.
    EXPECT_EQ(rows[1]->findChild<Sparkline*>()->color().rgb(), WatchRow::rowColor(service->quotes()["MSFT"]).rgb());
    EXPECT_NE(WatchRow::rowColor(service->quotes()["MSFT"]), WatchRow::rowColor(service->quotes()["AAPL"]));
    EXPECT_EQ(label(rows[2], "detail")->text(), "Not found");
    EXPECT_EQ(label(rows[3], "detail")->text(), QStringLiteral("Loading…"));
    // A row without a quote has no line widget at all, so code that looks for one must expect
    // null.
    EXPECT_EQ(rows[3]->findChild<Sparkline*>(), nullptr);
    // A service that fails to answer does not make the ticker unknown.
    EXPECT_EQ(label(rows[4], "detail")->text(), "Couldn't load quote");

    // The remove button takes the ticker off the list.
    QToolButton* remove = rows[1]->findChild<QToolButton*>("remove");
    // The accessible name includes the ticker, which tells the otherwise equal buttons of the rows
    // apart.
    EXPECT_EQ(remove->accessibleName(), "Remove MSFT");
    remove->click();
    EXPECT_EQ(service->symbols(), QStringList({ "AAPL", "GONE", "WAIT", "BUSY" }));
    // Hiding the view stops the service's timer, so nothing is polled for a view that is out of
    // sight.
    view->hide();
    EXPECT_FALSE(service->isRunning());
}

// A refresh that fails keeps the last price on show, but not as the current one.
TEST_F(StocksViewTest, AQuoteKeptOverAFailedRefreshIsMarkedOutdated)
{
    defaults->setString("stock_symbols", "AAPL");
    make();
    view->show();
    ASSERT_TRUE(waitUntil([&] { return service->quotes().contains("AAPL"); }));
    waitUntil([] { return false; }, 50);
    // The mark sits on the widget around the price, not on the label itself, so the parent is the
    // one to ask.
    EXPECT_FALSE(OutdatedMark::isApplied(label(watchRows().value(0), "price")->parentWidget()));

    server.route("/v8/finance/chart/AAPL", { 503, "<html>Service unavailable</html>", "text/html", 0, {} });
    service->refresh();
    ASSERT_TRUE(waitUntil([&] { return service->failed().contains("AAPL"); }));
    // The service knows of the failure before the row shows it, so the text of the row is awaited
    // separately.
    ASSERT_TRUE(waitUntil([&] { return watchRows().size() == 1 && label(watchRows()[0], "detail")->text() == "Outdated quote"; }));
    WatchRow* row = watchRows()[0];
    EXPECT_EQ(label(row, "price")->text(), "$110.00");
    EXPECT_TRUE(OutdatedMark::isApplied(label(row, "price")->parentWidget()));
    EXPECT_TRUE(OutdatedMark::isApplied(row->findChild<Sparkline*>()));
    EXPECT_EQ(label(row, "detail")->toolTip(), "Couldn't load quote · Showing the last figures read");
}

TEST_F(StocksViewTest, EmptyListShowsTheHintAndOneCharacterKeepsTheWatchList)
{
    defaults->setString("stock_symbols", "");
    make();
    view->show();
    EXPECT_TRUE(view->findChild<QLabel*>("hint")->isVisible());
    type("a");
    // Half a second gives a search time to go out if one had been started. The list is empty as
    // well, so there is no quote to fetch and the server must see no request at all.
    waitUntil([] { return false; }, 500);
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(resultRows().isEmpty());
    // Text too short to search for is still saved as the draft.
    EXPECT_EQ(defaults->stringValue("stock_draft", ""), "a");
}

TEST_F(StocksViewTest, EnterAddsThePickAndClearsTheField)
{
    defaults->setString("stock_symbols", "MSFT");
    make();
    view->show();
    type("apple");
    ASSERT_TRUE(waitUntil([&] { return resultRows().size() == 2; }));
    EXPECT_EQ(resultRows()[0]->findChild<QLabel*>("symbol")->text(), "AAPL");
    EXPECT_TRUE(view->findChild<QLabel*>("hint")->isHidden());
    // "apple" is not a symbol in the answer, so Return takes the first result, AAPL. Clearing the
    // field must also clear the saved draft, or the text would come back with the next view.
    QTest::keyClick(view->field(), Qt::Key_Return);
    EXPECT_EQ(service->symbols(), QStringList({ "MSFT", "AAPL" }));
    EXPECT_TRUE(view->field()->text().isEmpty());
    EXPECT_EQ(defaults->stringValue("stock_draft", "x"), "");
    // With the field empty the results give way to the watch list, which now has two rows.
    ASSERT_TRUE(waitUntil([&] { return watchRows().size() == 2 && resultRows().isEmpty(); }));

    // A listed result shows a check mark; clicking it refreshes and clears the field.
    type("apple");
    ASSERT_TRUE(waitUntil([&] { return resultRows().size() == 2; }));
    EXPECT_NE(resultRows()[0]->findChild<QLabel*>("checkmark"), nullptr);
    EXPECT_NE(resultRows()[1]->findChild<QLabel*>("plus"), nullptr);
    // Earlier quotes and searches are already counted, so the click is measured from here. It
    // refreshes both listed tickers, hence two more requests.
    const auto before = server.requests().size();
    resultRows()[0]->click();
    EXPECT_EQ(service->symbols(), QStringList({ "MSFT", "AAPL" }));
    EXPECT_TRUE(view->field()->text().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return server.requests().size() >= before + 2; }));
}

TEST_F(StocksViewTest, TextLeftInTheFieldSearchesAgainWhenShown)
{
    defaults->setString("stock_symbols", "MSFT");
    defaults->setString("stock_draft", "apple");
    make();
    // The draft is back in the field before the view is shown, so it is restored when the view is
    // built.
    EXPECT_EQ(view->field()->text(), "apple");
    view->show();
    ASSERT_TRUE(waitUntil([&] { return resultRows().size() == 2; }));
    bool searched = false;
    // The quote for MSFT is requested as well, and in no fixed order, so the search is looked for
    // among all requests.
    for (const auto& r : server.requests())
        searched = searched || r.path == "/v1/finance/search";
    EXPECT_TRUE(searched);
}

// Typing on from a text that found something: its results stand dimmed while the new search runs,
// Return takes the text typed now rather than an earlier text's result, and a failed search says
// so instead of listing the earlier text's results.
TEST_F(StocksViewTest, ResultsOfAnEarlierTextNeitherPassForTheTypedOneNorOutliveItsFailure)
{
    const Reply sap = ok(R"({"quotes":[{"symbol":"SAP","quoteType":"EQUITY","shortname":"SAP Corp","exchDisp":"XETRA"}]})");
    defaults->setString("stock_symbols", "MSFT");
    server.route("/v1/finance/search", sap);
    make();
    view->show();
    type("SAP");
    ASSERT_TRUE(waitUntil([&] { return resultRows().size() == 1 && !service->searching(); }));
    // The container of the results carries the mark. It is kept in a variable because the same
    // widget is checked again after more typing.
    QWidget* list = resultRows()[0]->parentWidget();
    EXPECT_FALSE(OutdatedMark::isApplied(list));

    // The answer stays away for the rest of the test, which holds the view in the state where old
    // results wait for new ones.
    server.route("/v1/finance/search", { 200, R"({"quotes":[]})", "application/json", 60000, {} });
    type("PHIRE");
    EXPECT_TRUE(service->searching());
    ASSERT_EQ(resultRows().size(), 1);
    EXPECT_TRUE(OutdatedMark::isApplied(list));
    // SAP is still listed at this point. The typed text is a valid ticker of eight letters, so it
    // is added itself and not the older result.
    QTest::keyClick(view->field(), Qt::Key_Return);
    EXPECT_EQ(service->symbols(), QStringList({ "MSFT", "SAPPHIRE" }));

    server.route("/v1/finance/search", sap);
    // Return has emptied the field, so this starts a fresh search and brings back one result for
    // the failure below to remove.
    type("SAP");
    ASSERT_TRUE(waitUntil([&] { return resultRows().size() == 1 && !service->searching(); }));
    server.route("/v1/finance/search", { 503, "<html>busy</html>", "text/html", 0, {} });
    type("PHIRE");
    ASSERT_TRUE(waitUntil([&] { return !service->searching(); }));
    waitUntil([] { return false; }, 50);
    EXPECT_TRUE(resultRows().isEmpty());
    // The watch list, MSFT and the SAPPHIRE added above, is there along with the error message.
    EXPECT_EQ(watchRows().size(), 2);
    QLabel* error = view->findChild<QLabel*>("searchError");
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), "Couldn't search: HTTP 503");
}

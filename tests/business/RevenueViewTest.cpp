#include "RevenueFixture.h"
#include "app/AppTheme.h"
#include "app/ClipboardSecrets.h"
#include "app/OutdatedMark.h"
#include "app/PanelStyle.h"
#include "business/RevenueService.h"
#include "business/RevenueView.h"
#include "business/SalesBarChart.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>
#include <algorithm>
#include <tuple>
#include <gtest/gtest.h>

using testing::orvinta::LoopbackHttpServer;
using testing::orvinta::waitUntil;
using Reply = LoopbackHttpServer::Reply;

namespace {

const QDateTime kNow = testing::orvinta::kRevenueNow;
const QString kMasked = QStringLiteral("\u2022\u2022\u2022");

// A Stripe charge of cents, days before today at hour.
QJsonObject charge(const QString& id, int cents, int daysAgo, int hour = 1, const QString& currency = "usd")
{
    const QDateTime at(kNow.date().addDays(-daysAgo), QTime(hour, 0), QTimeZone::utc());
    return { { "id", id }, { "paid", true }, { "amount", cents }, { "currency", currency }, { "created", at.toSecsSinceEpoch() } };
}

// The menu as it opens: it is filled then.
QAction* action(QMenu* menu, const QString& text)
{
    emit menu->aboutToShow();
    for (QAction* a : menu->actions()) {
        if (a->text() == text)
            return a;
        if (a->menu()) {
            if (QAction* inner = action(a->menu(), text))
                return inner;
        }
    }
    return nullptr;
}

QStringList actionTexts(QMenu* menu)
{
    emit menu->aboutToShow();
    QStringList out;
    for (QAction* a : menu->actions())
        out << a->text();
    return out;
}

class RevenueViewTest : public testing::orvinta::RevenueFixture {
protected:
    void SetUp() override
    {
        RevenueFixture::SetUp();
        serveRows();
    }
    // The store answers with the rows.
    void serveRows()
    {
        server.respond("/v1/charges", [this](const LoopbackHttpServer::Request&) {
            QJsonArray data;
            for (const auto& r : rows)
                data.append(r);
            return Reply { 200, QJsonDocument(QJsonObject { { "data", data } }).toJson(QJsonDocument::Compact), "application/json", 0, {} };
        });
    }
    void TearDown() override
    {
        view.reset();
        service.reset();
        RevenueFixture::TearDown();
    }

    RevenueView& make(bool mocked = true)
    {
        service = std::make_unique<RevenueService>(*defaults, *keychain, *rates, center, mockBase(mocked));
        service->setCalendar(platform::Calendar {});
        view = std::make_unique<RevenueView>(*service, *rates, *defaults);
        view->resize(640, 200);
        PanelStyle::apply(view.get(), AppTheme::Minimal);
        return *view;
    }
    // Shows the view and waits for today's page and the history.
    void load(const QList<QJsonObject>& sales)
    {
        rows = sales;
        if (!view->isVisible()) {
            view->show();
        } else {
            service->refresh();
            service->loadHistory(true);
        }
        ASSERT_TRUE(waitUntil([&] { return !service->loading() && !service->historyLoading() && service->historyLoadedAt(); }));
    }

    // The view's part of that name and type.
    template <typename T>
    T* part(const QString& name) const
    {
        T* found = view->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    QString text(const QString& label) const { return part<QLabel>(label)->text(); }
    QMenu* menu(const QString& button) const { return part<QToolButton>(button)->menu(); }
    // The change row as it reads: the percentage, then what it is against.
    QString changeText() const
    {
        return QStringList({ text("changePercent"), text("changeVs") }).join(' ').trimmed();
    }
    // Whether the change row reads as a rise: its percentage in green.
    bool readsAsRise() const
    {
        const QColor tone = part<QLabel>("changePercent")->palette().color(QPalette::WindowText);
        return tone.green() > tone.red();
    }
    // The status line: the error, the first load, or how fresh the history is.
    QString statusText() const
    {
        if (part<QLabel>("error")->isVisibleTo(view.get()))
            return text("error");
        if (part<QLabel>("loadingLine")->isVisibleTo(view.get()))
            return text("loadingLine");
        if (part<QWidget>("freshRow")->isVisibleTo(view.get()))
            return text("freshness");
        return {};
    }
    QStringList axisTexts() const
    {
        QStringList out;
        for (int i = 0; i < 5; ++i)
            out << text("axis" + QString::number(i));
        return out;
    }
    QList<double> chartValues() const { return part<SalesBarChart>("chart")->values(); }

    QList<QJsonObject> rows;
    std::unique_ptr<RevenueService> service;
    std::unique_ptr<RevenueView> view;
};

TEST_F(RevenueViewTest, ConnectFormTakesAKeyForTheChosenStore)
{
    RevenueView& v = make(false);
    v.show();
    EXPECT_FALSE(v.showsDashboard());
    QStringList names;
    for (int i = 0; i < part<QComboBox>("providerPicker")->count(); ++i)
        names << part<QComboBox>("providerPicker")->itemText(i);
    EXPECT_EQ(names, QStringList({ "Stripe", "Polar", "Dodo", "Lemon Squeezy", "Gumroad", "Paddle", "Shopify" }));

    part<QComboBox>("providerPicker")->setCurrentIndex(6);
    emit part<QComboBox>("providerPicker")->activated(6);
    EXPECT_EQ(service->provider(), RevenueProvider::Shopify);
    EXPECT_EQ(text("note"), "Paste a read-only key. It is stored in your keyring and only talks to Shopify.");
    EXPECT_EQ(part<QPushButton>("connectButton")->text(), "Connect Shopify");
    EXPECT_TRUE(part<QLineEdit>("keyField")->placeholderText().contains("myshopify.com:"));
    EXPECT_EQ(part<QLineEdit>("keyField")->echoMode(), QLineEdit::Password);

    part<QLineEdit>("keyField")->setText(" \t ");
    EXPECT_FALSE(part<QPushButton>("connectButton")->isEnabled());
    // A store on this machine, so nothing leaves it.
    part<QLineEdit>("keyField")->setText(" 127.0.0.1:" + QString::number(server.port()) + ":shpat_x ");
    ASSERT_TRUE(part<QPushButton>("connectButton")->isEnabled());
    part<QPushButton>("connectButton")->click();
    EXPECT_TRUE(part<QLineEdit>("keyField")->text().isEmpty());
    EXPECT_EQ(store->items.value({ "com.orvinta.keys", "shopify" }), "127.0.0.1:" + QByteArray::number(server.port()) + ":shpat_x");
    EXPECT_TRUE(v.showsDashboard());

    // Disconnecting brings the form back.
    action(menu("moreButton"), "Disconnect Shopify")->trigger();
    EXPECT_FALSE(v.showsDashboard());

    // A key pasted into the field is one the clipboard history must not keep.
    QSignalSpy taken(&ClipboardSecrets::shared(), &ClipboardSecrets::secretTaken);
    QGuiApplication::clipboard()->setText("shpat_pasted");
    QTest::keyClick(part<QLineEdit>("keyField"), Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(taken.size(), 1);
    EXPECT_EQ(taken.first().first().toString(), "shpat_pasted");
}

// Without a keyring a pasted key lives until quit: the form says so before one is pasted, as the
// other tabs that take keys do, and says the keyring only when there is one.
TEST_F(RevenueViewTest, TheFormSaysWhereTheKeyIsKept)
{
    struct Case {
        platform::SecretStore::Status keyring;
        const char* note;
    };
    const Case cases[] = {
        { platform::SecretStore::Status::Ok, "Paste a read-only key. It is stored in your keyring and only talks to Stripe." },
        { platform::SecretStore::Status::Unavailable,
            "Paste a read-only key. No keyring is running, so it is kept only until you quit. It only talks to Stripe." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        store->status = c.keyring;
        keychain = std::make_unique<Keychain>(*store);
        RevenueView& v = make(false);
        v.show();
        EXPECT_TRUE(waitUntil([&] { return text("note") == c.note; })) << text("note").toStdString();
        view.reset();
        service.reset();
    }
}

TEST_F(RevenueViewTest, UnknownRangeReadsAsTheMonth)
{
    defaults->setString("revenue_range", "yearly");
    RevenueView& v = make();
    load({ charge("a", 1000, 0), charge("b", 3000, 3), charge("c", 2000, 40) });
    EXPECT_EQ(v.range(), SalesRange::Month);
    EXPECT_EQ(text("chartTitle"), "Daily sales");
    EXPECT_EQ(text("total"), "$40.00");
    EXPECT_EQ(text("orders"), "2 orders \u00b7 $20.00 avg");
    EXPECT_EQ(text("bestDay"), "Best day Wed, 11 Mar \u00b7 $30.00");
    EXPECT_EQ(axisTexts(), QStringList({ "13 Feb", "20 Feb", "28 Feb", "7 Mar", "14 Mar" }));
    EXPECT_EQ(chartValues().size(), 30);
    EXPECT_EQ(changeText(), "+100% vs previous 30 days");
    EXPECT_TRUE(readsAsRise());
    EXPECT_EQ(statusText(), "Updated just now");
    clock->advance(5 * 60 * 1000);
    emit service->changed();
    EXPECT_EQ(statusText(), "Updated 5m ago");
}

TEST_F(RevenueViewTest, TodayShowsHoursAndTheChangeSign)
{
    defaults->setString("revenue_range", "today");
    make();
    struct Case {
        int today;
        int yesterday;
        QString change;
        bool rises;
    };
    const QChar minus(0x2212);
    const QList<Case> cases {
        { 9970, 10000, "+0% vs yesterday", false },
        { 10000, 10000, "+0% vs yesterday", true },
        { 5000, 10000, QString(minus) + "50% vs yesterday", false },
        { 5000, 0, "No sales yesterday", true },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.change.toStdString());
        QList<QJsonObject> sales { charge(QString("t%1").arg(k.today), k.today, 0, 2) };
        if (k.yesterday)
            sales << charge(QString("y%1%2").arg(k.today).arg(k.yesterday), k.yesterday, 1, 5);
        load(sales);
        EXPECT_EQ(changeText(), k.change);
        if (k.yesterday) {
            EXPECT_EQ(readsAsRise(), k.rises);
        }
    }
    EXPECT_EQ(text("chartTitle"), "Sales by hour");
    EXPECT_EQ(axisTexts(), QStringList({ "12AM", "6AM", "12PM", "5PM", "11PM" }));
    EXPECT_TRUE(text("bestDay").isEmpty());
    EXPECT_EQ(chartValues().value(2), 50.0);
    EXPECT_EQ(text("orders"), "1 order \u00b7 $50.00 avg");
}

TEST_F(RevenueViewTest, HiddenAmountsMaskOnlyMoney)
{
    defaults->setString("revenue_range", "week");
    defaults->setBool("revenue_hidden", true);
    make();
    load({ charge("a", 1000, 0), charge("b", 500, 9) });
    EXPECT_EQ(text("total"), kMasked);
    EXPECT_EQ(text("orders"), "1 order \u00b7 " + kMasked + " avg");
    EXPECT_TRUE(text("bestDay").endsWith(kMasked));
    EXPECT_EQ(changeText(), "+100% vs previous 7 days");
    EXPECT_EQ(chartValues().last(), 10.0);
    part<QToolButton>("hideButton")->click();
    EXPECT_EQ(text("total"), "$10.00");
}

TEST_F(RevenueViewTest, MissingRatesShowTheConvertingState)
{
    defaults->setString("revenue_currency", "EUR");
    // Stale, so showing the dashboard asks for rates again.
    defaults->setDate("rates_cache_date", kNow.addSecs(-7200));
    // The rate sources fail, but only after the sales are in, so the converting state is seen.
    server.route("/v6/latest/USD", Reply { 500, "{}", "application/json", 1500, {} });
    server.route("/v1/latest", Reply { 500, "{}", "application/json", 1500, {} });
    rates = std::make_unique<RatesService>(*defaults);
    make();
    load({ charge("a", 1000, 0, 1, "gbp") });
    EXPECT_EQ(text("total"), "\u2014");
    EXPECT_EQ(changeText(), "Converting currencies\u2026");
    // Not "0 orders": the sales are there, only not in the chosen currency yet.
    EXPECT_FALSE(part<QLabel>("orders")->isVisibleTo(view.get()));
    for (double b : chartValues())
        EXPECT_EQ(b, 0);
    // The rate sources (the loopback server) have nothing: the rates failed.
    ASSERT_TRUE(waitUntil([&] { return rates->failed(); }));
    EXPECT_EQ(changeText(), "Couldn't load exchange rates");

    load({ charge("a", 1000, 0, 1, "usd") });
    EXPECT_EQ(text("total"), "€5.00");
}

// Figures read before a failure stay, dimmed, and the status line says the failure and that they
// are the last read; the next good read brings them back. A page without its sales is such a
// failure too.
TEST_F(RevenueViewTest, FiguresKeptOverAFailureAreMarkedOutdated)
{
    make();
    load({ charge("a", 1000, 0) });
    QWidget* figures = part<QWidget>("figures");
    EXPECT_FALSE(OutdatedMark::isApplied(figures));
    EXPECT_EQ(statusText(), "Updated just now");
    const struct {
        const char* name;
        Reply reply;
        QString error;
    } cases[] = {
        { "server error", { 500, "oops", "text/plain", 0, {} }, "HTTP 500" },
        { "key rejected", { 401, "{}", "application/json", 0, {} }, "Key rejected (HTTP 401)" },
        { "a page of another shape", { 200, R"({"error":{"message":"odd"}})", "application/json", 0, {} },
            "Unexpected response" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.route("/v1/charges", c.reply);
        service->refresh();
        ASSERT_TRUE(waitUntil([&] { return service->error() == c.error && !service->loading(); }));
        EXPECT_EQ(statusText(), c.error + " · Showing the last figures read");
        EXPECT_EQ(text("total"), "$10.00");
        EXPECT_TRUE(OutdatedMark::isApplied(figures));
        EXPECT_TRUE(OutdatedMark::isApplied(part<QWidget>("chart")));

        serveRows();
        service->refresh();
        ASSERT_TRUE(waitUntil([&] { return !service->error() && !service->loading(); }));
        EXPECT_FALSE(OutdatedMark::isApplied(figures));
        EXPECT_EQ(statusText(), "Updated just now");
    }
}

TEST_F(RevenueViewTest, MenusPinSwitchAndChooseTheCurrency)
{
    defaults->setString("live_activity", "music");
    make();
    load({ charge("a", 1000, 0, 1, "eur") });
    QMenu* more = menu("moreButton");
    action(more, "Show today's total in the closed notch")->trigger();
    EXPECT_EQ(defaults->stringValue("live_activity"), "revenue");
    action(more, "Unpin from notch")->trigger();
    EXPECT_EQ(defaults->stringValue("live_activity"), "none");

    action(more, "EUR")->trigger();
    EXPECT_EQ(defaults->stringValue("revenue_currency"), "EUR");
    EXPECT_EQ(text("total"), "€10.00");
    EXPECT_EQ(center.revenueToday(), "€10.00");

    QMenu* stores = menu("storeButton");
    EXPECT_TRUE(actionTexts(stores).contains("Lemon Squeezy"));
    action(stores, "Polar")->trigger();
    EXPECT_EQ(service->provider(), RevenueProvider::Polar);
    EXPECT_EQ(center.revenueToday(), QString()) << "the other store's total is not this one's";
    EXPECT_EQ(part<QAbstractButton>("monthChip")->text(), "30D");
}

// Another store chosen from the open dashboard brings its own history at once, with "Loading
// sales…" meanwhile, not just today's sales against an empty previous period.
TEST_F(RevenueViewTest, SwitchingTheStoreLoadsItsHistoryAtOnce)
{
    server.respond("/payments", [](const LoopbackHttpServer::Request&) {
        QJsonArray items;
        for (const auto& [id, daysAgo, cents] : { std::tuple { "pay_today", 0, 1000 }, std::tuple { "pay_old", 40, 500 } })
            items.append(QJsonObject { { "payment_id", id }, { "status", "succeeded" },
                { "created_at", kNow.addDays(-daysAgo).toString(Qt::ISODate) }, { "total_amount", cents },
                { "currency", "USD" } });
        return Reply { 200, QJsonDocument(QJsonObject { { "items", items } }).toJson(QJsonDocument::Compact),
            "application/json", 300, {} };
    });
    make();
    load({ charge("a", 1000, 0) });
    ASSERT_EQ(changeText(), "No sales in the previous 30 days");

    action(menu("storeButton"), "Dodo")->trigger();
    EXPECT_EQ(service->provider(), RevenueProvider::Dodo);
    EXPECT_TRUE(service->historyLoading());
    EXPECT_EQ(statusText(), "Loading sales…");
    ASSERT_TRUE(waitUntil([&] { return !service->loading() && !service->historyLoading() && service->historyLoadedAt(); }));
    EXPECT_EQ(text("total"), "$10.00");
    EXPECT_EQ(changeText(), "+100% vs previous 30 days");
}

// Until the store's history is read there is nothing to compare with: today's sales alone give no
// total, comparison, orders or best day, and a store out of reach says so in place of figures.
TEST_F(RevenueViewTest, NoFiguresUntilTheHistoryIsRead)
{
    // Today's page at once, the history (asked from 59 days back) later.
    const qint64 startOfToday = QDateTime(kNow.date(), QTime(0, 0), QTimeZone::utc()).toSecsSinceEpoch();
    server.respond("/v1/charges", [this, startOfToday](const LoopbackHttpServer::Request& r) {
        const bool history = !r.query.contains("=" + QByteArray::number(startOfToday));
        QJsonArray data;
        for (const auto& row : rows)
            data.append(row);
        return Reply { 200, QJsonDocument(QJsonObject { { "data", data } }).toJson(QJsonDocument::Compact),
            "application/json", history ? 1500 : 0, {} };
    });
    rows = { charge("a", 1000, 0), charge("b", 3000, 3), charge("c", 2000, 40) };
    make();
    view->show();
    ASSERT_TRUE(waitUntil([&] { return !service->loading() && !service->sales().isEmpty(); }));
    ASSERT_TRUE(service->historyLoading());
    const auto figuresShown = [&] {
        return QStringList { text("total"), changeText(), part<QLabel>("orders")->isVisibleTo(view.get()) ? "orders" : "",
            part<QLabel>("bestDay")->isVisibleTo(view.get()) ? "best day" : "" };
    };
    EXPECT_EQ(figuresShown(), QStringList({ "\u2014", "", "", "" }));
    EXPECT_TRUE(chartValues().isEmpty());
    EXPECT_EQ(statusText(), "Loading sales\u2026");

    ASSERT_TRUE(waitUntil([&] { return !service->historyLoading() && service->historyLoadedAt(); }));
    EXPECT_EQ(figuresShown(), QStringList({ "$40.00", "+100% vs previous 30 days", "orders", "best day" }));

    // Another store, out of reach.
    Reply dropped { 200, {}, "application/json", 0, {} };
    dropped.reset = true;
    server.route("/v1/orders/", dropped);
    action(menu("storeButton"), "Polar")->trigger();
    ASSERT_TRUE(waitUntil([&] { return service->error() && !service->loading() && !service->historyLoading(); }));
    EXPECT_EQ(figuresShown(), QStringList({ "\u2014", "", "", "" }));
    EXPECT_EQ(statusText(), *service->error());
}

// A store with more sales than the pages a history load may ask for: where the loaded pages do
// not reach back over the previous period, no comparison is made.
TEST_F(RevenueViewTest, AHistoryCutShortMakesNoComparisonItCannotBackUp)
{
    // One sale a day, newest first, one page each, and always more pages.
    server.respond("/v1/charges", [](const LoopbackHttpServer::Request& r) {
        const QString after = QUrlQuery(QString::fromUtf8(r.query)).queryItemValue("starting_after");
        const int day = after.isEmpty() ? 0 : after.mid(1).toInt() + 1;
        const QJsonArray data { charge("d" + QString::number(day), 1000, day) };
        return Reply { 200, QJsonDocument(QJsonObject { { "data", data }, { "has_more", true } }).toJson(QJsonDocument::Compact),
            "application/json", 0, {} };
    });
    RevenueView& v = make();
    struct Case {
        const char* range;
        QString change;
    };
    // Twelve pages reach back to 11 days ago: yesterday is whole, the previous week and month are not.
    const Case cases[] = {
        { "today", "+0% vs yesterday" },
        { "week", "Only part of the sales history loaded" },
        { "month", "Only part of the sales history loaded" },
    };
    v.show();
    ASSERT_TRUE(waitUntil([&] { return !service->loading() && !service->historyLoading() && service->historyLoadedAt(); }));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        defaults->setString("revenue_range", c.range);
        EXPECT_EQ(changeText(), c.change);
    }
}

// A key the keyring does not keep (it answered late and refused) leaves the connect form up with
// the reason under it.
TEST_F(RevenueViewTest, AKeyTheKeyringRefusesIsSaidOnTheConnectForm)
{
    RevenueView& v = make(false);
    v.show();
    // A store on this machine, so nothing leaves it.
    part<QComboBox>("providerPicker")->setCurrentIndex(6);
    emit part<QComboBox>("providerPicker")->activated(6);
    store->deferred = true;
    part<QLineEdit>("keyField")->setText("127.0.0.1:" + QString::number(server.port()) + ":shpat_x");
    part<QPushButton>("connectButton")->click();
    EXPECT_TRUE(v.showsDashboard());
    store->status = platform::SecretStore::Status::Failed;
    store->answerAll();
    EXPECT_FALSE(v.showsDashboard());
    EXPECT_TRUE(part<QLabel>("keyMessage")->isVisible());
    EXPECT_EQ(part<QLabel>("keyMessage")->text(), "Couldn't save the key to your keyring.");

    // Another store's form starts clean.
    store->status = platform::SecretStore::Status::Ok;
    store->deferred = false;
    part<QComboBox>("providerPicker")->setCurrentIndex(1);
    emit part<QComboBox>("providerPicker")->activated(1);
    EXPECT_FALSE(part<QLabel>("keyMessage")->isVisible());
}

// Dodo payments of 10.00 USD each settled at 8.50 EUR: more of them today than today's one page
// holds, so the history carries the rest. Dashboard and pill show the same settled total.
TEST_F(RevenueViewTest, DodoDashboardAndPillAgreeOnSettledFigures)
{
    static constexpr int kPayments = 103;
    defaults->setString("revenue_provider", "dodo");
    defaults->setString("revenue_range", "today");
    server.respond("/payments", [](const LoopbackHttpServer::Request& r) {
        const int page = QUrlQuery(QString::fromUtf8(r.query)).queryItemValue("page_number").toInt();
        QJsonArray items;
        for (int i = page * 100; i < std::min(kPayments, page * 100 + 100); ++i)
            items.append(QJsonObject { { "payment_id", QString("pay_%1").arg(i) }, { "status", "succeeded" },
                { "created_at", "2026-03-14T01:00:00Z" }, { "total_amount", 1000 }, { "currency", "USD" } });
        return Reply { 200, QJsonDocument(QJsonObject { { "items", items } }).toJson(QJsonDocument::Compact),
            "application/json", 0, {} };
    });
    for (int i = 0; i < kPayments; ++i)
        server.route("/payments/pay_" + QByteArray::number(i),
            Reply { 200, R"({"settlement_amount":850,"settlement_currency":"EUR"})", "application/json", 0, {} });
    RevenueView& v = make();
    v.show();
    ASSERT_TRUE(waitUntil([&] { return !service->loading() && !service->historyLoading() && service->historyLoadedAt(); },
        20000));
    // 103 × 8.50 EUR at 0.5 EUR to the dollar.
    EXPECT_EQ(text("total"), "$1,751.00");
    EXPECT_EQ(center.revenueToday(), "$1,751.00");
}

// For looking at the tool by eye: ORVINTA_SCREENSHOTS=<folder> keeps a picture of both faces per theme.
TEST_F(RevenueViewTest, DrawsInEveryTheme)
{
    const QString folder = qEnvironmentVariable("ORVINTA_SCREENSHOTS");
    RevenueView& v = make();
    load({ charge("a", 1250, 0), charge("b", 3000, 3), charge("c", 800, 5), charge("d", 2000, 12) });
    for (AppTheme theme : AppThemes::allCases()) {
        PanelStyle::apply(&v, theme);
        QImage image(v.size(), QImage::Format_ARGB32);
        image.fill(QColor(20, 20, 24));
        v.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        EXPECT_FALSE(image.isNull());
        if (!folder.isEmpty())
            image.save(folder + "/revenue-" + AppThemes::toRaw(theme) + ".png");
    }
}

} // namespace

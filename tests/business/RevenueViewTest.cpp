#include "RevenueFixture.h"
#include "app/AppTheme.h"
#include "app/ClipboardSecrets.h"
#include "app/PanelStyle.h"
#include "business/RevenueService.h"
#include "business/RevenueView.h"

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

QAction* action(QMenu* menu, const QString& text)
{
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
    QStringList out;
    for (QAction* a : menu->actions())
        out << a->text();
    return out;
}

TEST(RevenueViewLogicTest, AxisPositionsSpreadOverTheBuckets)
{
    EXPECT_EQ(RevenueView::axisPositions(24), QList<int>({ 0, 6, 12, 17, 23 }));
    EXPECT_EQ(RevenueView::axisPositions(7), QList<int>({ 0, 2, 3, 5, 6 }));
    EXPECT_EQ(RevenueView::axisPositions(30), QList<int>({ 0, 7, 15, 22, 29 }));
    EXPECT_EQ(RevenueView::axisPositions(0), QList<int>({ 0, 0, 0, 0, 0 }));
}

TEST(RevenueViewLogicTest, BarsFillTheWidthAndShowEverySale)
{
    const QList<QRectF> one = RevenueView::barRects({ 5 }, 100, 96);
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one[0], QRectF(0, 0, 6, 96));

    const QList<QRectF> three = RevenueView::barRects({ 0, 0.001, 10 }, 106, 96);
    // (106 - 18) / 2 = 44 between bars.
    EXPECT_EQ(three[1].left(), 50);
    EXPECT_EQ(three[2].left(), 100);
    EXPECT_EQ(three[0].height(), 0);
    EXPECT_EQ(three[1].height(), 3);
    EXPECT_EQ(three[2].height(), 96);
    // Narrower than the bars need: at least 2 apart.
    EXPECT_EQ(RevenueView::barRects(QList<double>(30, 1), 100, 96)[1].left(), 8);
}

TEST(RevenueViewLogicTest, CurrencyChoicesOfferOnlyCodesThatCanBeShown)
{
    const QDateTime t = kNow;
    const QList<Sale> sales { { "a", 1, "chf", t }, { "b", 1, "SEK", t }, { "c", 1, "brl", t }, { "d", 1, "eur", t } };
    const QMap<QString, double> rates { { "USD", 1 }, { "EUR", 0.9 }, { "SEK", 10 }, { "CHF", 0.8 }, { "GBP", 0.7 } };
    EXPECT_EQ(RevenueView::currencyChoices(sales, rates, "USD"), QStringList({ "USD", "EUR", "GBP", "CHF", "SEK" }));
    EXPECT_EQ(RevenueView::currencyChoices(sales, { { "USD", 1 } }, "EUR"), QStringList({ "USD" }));
    EXPECT_EQ(RevenueView::currencyChoices({}, { { "USD", 1 }, { "EUR", 0.9 } }, "JPY"), QStringList({ "USD", "EUR", "JPY" }));
}

class RevenueViewTest : public testing::orvinta::RevenueFixture {
protected:
    void SetUp() override
    {
        RevenueFixture::SetUp();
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
    for (int i = 0; i < v.providerPicker()->count(); ++i)
        names << v.providerPicker()->itemText(i);
    EXPECT_EQ(names, QStringList({ "Stripe", "Polar", "Dodo", "Lemon Squeezy", "Gumroad", "Paddle", "Shopify" }));

    v.providerPicker()->setCurrentIndex(6);
    emit v.providerPicker()->activated(6);
    EXPECT_EQ(service->provider(), RevenueProvider::Shopify);
    EXPECT_EQ(v.note()->text(), "Paste a read-only key. It is stored in your keyring and only talks to Shopify.");
    EXPECT_EQ(v.connectButton()->text(), "Connect Shopify");
    EXPECT_TRUE(v.keyField()->placeholderText().contains("myshopify.com:"));
    EXPECT_EQ(v.keyField()->echoMode(), QLineEdit::Password);

    v.keyField()->setText(" \t ");
    EXPECT_FALSE(v.connectButton()->isEnabled());
    // A store on this machine, so nothing leaves it.
    v.keyField()->setText(" 127.0.0.1:" + QString::number(server.port()) + ":shpat_x ");
    ASSERT_TRUE(v.connectButton()->isEnabled());
    v.connectButton()->click();
    EXPECT_TRUE(v.keyField()->text().isEmpty());
    EXPECT_EQ(store->items.value({ "com.orvinta.keys", "shopify" }), "127.0.0.1:" + QByteArray::number(server.port()) + ":shpat_x");
    EXPECT_TRUE(v.showsDashboard());

    // Disconnecting brings the form back.
    action(v.moreMenuButton()->menu(), "Disconnect Shopify")->trigger();
    EXPECT_FALSE(v.showsDashboard());

    // A key pasted into the field is one the clipboard history must not keep.
    QSignalSpy taken(&ClipboardSecrets::shared(), &ClipboardSecrets::secretTaken);
    QGuiApplication::clipboard()->setText("shpat_pasted");
    QTest::keyClick(v.keyField(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(taken.size(), 1);
    EXPECT_EQ(taken.first().first().toString(), "shpat_pasted");
}

TEST_F(RevenueViewTest, UnknownRangeReadsAsTheMonth)
{
    defaults->setString("revenue_range", "yearly");
    RevenueView& v = make();
    load({ charge("a", 1000, 0), charge("b", 3000, 3), charge("c", 2000, 40) });
    EXPECT_EQ(v.range(), SalesRange::Month);
    EXPECT_EQ(v.chartTitle(), "Daily sales");
    EXPECT_EQ(v.totalText(), "$40.00");
    EXPECT_EQ(v.ordersText(), "2 orders \u00b7 $20.00 avg");
    EXPECT_EQ(v.bestDayText(), "Best day Wed, 11 Mar \u00b7 $30.00");
    EXPECT_EQ(v.axisTexts(), QStringList({ "13 Feb", "20 Feb", "28 Feb", "7 Mar", "14 Mar" }));
    EXPECT_EQ(v.chartValues().size(), 30);
    EXPECT_EQ(v.changeText(), "+100% vs previous 30 days");
    EXPECT_TRUE(v.changeRises());
    EXPECT_EQ(v.statusText(), "Updated just now");
    clock->advance(5 * 60 * 1000);
    emit service->changed();
    EXPECT_EQ(v.statusText(), "Updated 5m ago");
}

TEST_F(RevenueViewTest, TodayShowsHoursAndTheChangeSign)
{
    defaults->setString("revenue_range", "today");
    RevenueView& v = make();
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
        EXPECT_EQ(v.changeText(), k.change);
        if (k.yesterday) {
            EXPECT_EQ(v.changeRises(), k.rises);
        }
    }
    EXPECT_EQ(v.chartTitle(), "Sales by hour");
    EXPECT_EQ(v.axisTexts(), QStringList({ "12AM", "6AM", "12PM", "5PM", "11PM" }));
    EXPECT_TRUE(v.bestDayText().isEmpty());
    EXPECT_EQ(v.chartValues().value(2), 50.0);
    EXPECT_EQ(v.ordersText(), "1 order \u00b7 $50.00 avg");
}

TEST_F(RevenueViewTest, HiddenAmountsMaskOnlyMoney)
{
    defaults->setString("revenue_range", "week");
    defaults->setBool("revenue_hidden", true);
    RevenueView& v = make();
    load({ charge("a", 1000, 0), charge("b", 500, 9) });
    EXPECT_EQ(v.totalText(), kMasked);
    EXPECT_EQ(v.ordersText(), "1 order \u00b7 " + kMasked + " avg");
    EXPECT_TRUE(v.bestDayText().endsWith(kMasked));
    EXPECT_EQ(v.changeText(), "+100% vs previous 7 days");
    EXPECT_EQ(v.chartValues().last(), 10.0);
    v.hideButton()->click();
    EXPECT_EQ(v.totalText(), "$10.00");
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
    RevenueView& v = make();
    load({ charge("a", 1000, 0, 1, "gbp") });
    EXPECT_EQ(v.totalText(), "\u2014");
    EXPECT_EQ(v.changeText(), "Converting currencies\u2026");
    EXPECT_EQ(v.ordersText(), "0 orders");
    for (double b : v.chartValues())
        EXPECT_EQ(b, 0);
    // The rate sources (the loopback server) have nothing: the rates failed.
    ASSERT_TRUE(waitUntil([&] { return rates->failed(); }));
    EXPECT_EQ(v.changeText(), "Couldn't load exchange rates");

    load({ charge("a", 1000, 0, 1, "usd") });
    EXPECT_EQ(v.totalText(), "€5.00");
}

TEST_F(RevenueViewTest, ErrorsShowInTheStatusLine)
{
    RevenueView& v = make();
    load({ charge("a", 1000, 0) });
    server.route("/v1/charges", Reply { 401, "{}", "application/json", 0, {} });
    service->refresh();
    ASSERT_TRUE(waitUntil([&] { return service->error().has_value(); }));
    EXPECT_EQ(v.statusText(), "Key rejected (HTTP 401)");
    EXPECT_EQ(v.totalText(), "$10.00");
}

TEST_F(RevenueViewTest, MenusPinSwitchAndChooseTheCurrency)
{
    defaults->setString("live_activity", "music");
    RevenueView& v = make();
    load({ charge("a", 1000, 0, 1, "eur") });
    QMenu* more = v.moreMenuButton()->menu();
    action(more, "Show today's total in the closed notch")->trigger();
    EXPECT_EQ(defaults->stringValue("live_activity"), "revenue");
    action(more, "Unpin from notch")->trigger();
    EXPECT_EQ(defaults->stringValue("live_activity"), "none");

    action(more, "EUR")->trigger();
    EXPECT_EQ(defaults->stringValue("revenue_currency"), "EUR");
    EXPECT_EQ(v.totalText(), "€10.00");
    EXPECT_EQ(center.revenueToday(), "€10.00");

    QMenu* stores = v.storeMenuButton()->menu();
    EXPECT_TRUE(actionTexts(stores).contains("Lemon Squeezy"));
    action(stores, "Polar")->trigger();
    EXPECT_EQ(service->provider(), RevenueProvider::Polar);
    EXPECT_EQ(v.chip(SalesRange::Month)->text(), "30D");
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
    RevenueView& v = make();
    load({ charge("a", 1000, 0) });
    ASSERT_EQ(v.changeText(), "No sales in the previous 30 days");

    action(v.storeMenuButton()->menu(), "Dodo")->trigger();
    EXPECT_EQ(service->provider(), RevenueProvider::Dodo);
    EXPECT_TRUE(service->historyLoading());
    EXPECT_EQ(v.statusText(), "Loading sales…");
    ASSERT_TRUE(waitUntil([&] { return !service->loading() && !service->historyLoading() && service->historyLoadedAt(); }));
    EXPECT_EQ(v.totalText(), "$10.00");
    EXPECT_EQ(v.changeText(), "+100% vs previous 30 days");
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
        EXPECT_EQ(v.changeText(), c.change);
    }
}

// A key the keyring does not keep (it answered late and refused) leaves the connect form up with
// the reason under it.
TEST_F(RevenueViewTest, AKeyTheKeyringRefusesIsSaidOnTheConnectForm)
{
    RevenueView& v = make(false);
    v.show();
    // A store on this machine, so nothing leaves it.
    v.providerPicker()->setCurrentIndex(6);
    emit v.providerPicker()->activated(6);
    store->deferred = true;
    v.keyField()->setText("127.0.0.1:" + QString::number(server.port()) + ":shpat_x");
    v.connectButton()->click();
    EXPECT_TRUE(v.showsDashboard());
    store->status = platform::SecretStore::Status::Failed;
    store->answerAll();
    EXPECT_FALSE(v.showsDashboard());
    EXPECT_TRUE(v.keyMessage()->isVisible());
    EXPECT_EQ(v.keyMessage()->text(), "Couldn't save the key to your keyring.");

    // Another store's form starts clean.
    store->status = platform::SecretStore::Status::Ok;
    store->deferred = false;
    v.providerPicker()->setCurrentIndex(1);
    emit v.providerPicker()->activated(1);
    EXPECT_FALSE(v.keyMessage()->isVisible());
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
    EXPECT_EQ(v.totalText(), "$1,751.00");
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

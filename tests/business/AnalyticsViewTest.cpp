#include "LoginFixture.h"
#include "app/Keychain.h"
#include "app/SegmentedControl.h"
#include "business/AnalyticsService.h"
#include "business/AnalyticsStatsView.h"
#include "business/AnalyticsView.h"
#include "business/BreakdownList.h"
#include "business/DataFastPanel.h"
#include "business/GoogleAnalyticsService.h"
#include "business/GooglePanel.h"
#include "panel/LiveActivityCenter.h"
#include "platform/Defaults.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestEnvironment.h"
#include "support/fakes/FakePasteboard.h"
#include "support/fakes/FakeSecretStore.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QUrlQuery>
#include <gtest/gtest.h>

using testing::orvinta::LoopbackHttpServer;
using testing::orvinta::waitUntil;

namespace {

const std::pair<QString, QString> kGoogleItem { "com.orvinta.keys", "ga_service_account" };
const std::pair<QString, QString> kDataFastItem { "com.orvinta.keys", "datafast" };

class AnalyticsViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        defaults = std::make_unique<platform::Defaults>(testing::orvinta::freshPath("analytics-view"));
        server.route("/token", LoopbackHttpServer::Reply { 400, R"({"error":"invalid_grant"})", "application/json", 0, {} });
        defaults->setString("datafast_base_url", server.url("").toString());
        dataFast = std::make_unique<AnalyticsService>(keychain, *defaults, live);
        google = std::make_unique<GoogleAnalyticsService>(keychain, *defaults, live);
    }

    QString keyFile() const
    {
        return QString::fromUtf8(loginfixture::keyFile("test-key-pkcs8.pem", server.url("/token").toString()));
    }
    std::unique_ptr<AnalyticsView> makeView()
    {
        auto view = std::make_unique<AnalyticsView>(*dataFast, *google, *defaults, pasteboard);
        view->resize(608, 400);
        view->show();
        return view;
    }
    std::unique_ptr<GooglePanel> makeGoogle(GooglePanel::KeyFileChooser chooser = {})
    {
        auto panel = std::make_unique<GooglePanel>(*google, *defaults, pasteboard, nullptr, std::move(chooser));
        panel->resize(608, 400);
        panel->show();
        return panel;
    }

    std::shared_ptr<testing::orvinta::FakeSecretStore> store = std::make_shared<testing::orvinta::FakeSecretStore>();
    Keychain keychain { *store };
    std::unique_ptr<platform::Defaults> defaults;
    LiveActivityCenter live;
    testing::orvinta::FakePasteboard pasteboard;
    LoopbackHttpServer server;
    std::unique_ptr<AnalyticsService> dataFast;
    std::unique_ptr<GoogleAnalyticsService> google;
};

} // namespace

TEST_F(AnalyticsViewTest, TheProviderSwitch)
{
    const std::pair<std::optional<QString>, bool> cases[] = {
        { std::nullopt, false }, { "datafast", false }, { "google", true }, { "stripe", false },
    };
    for (const auto& [stored, google] : cases) {
        SCOPED_TRACE(stored.value_or("absent").toStdString());
        if (stored)
            defaults->setString("analytics_provider", *stored);
        else
            defaults->remove("analytics_provider");
        auto view = makeView();
        EXPECT_EQ(qobject_cast<GooglePanel*>(view->panel()) != nullptr, google);
        EXPECT_EQ(qobject_cast<DataFastPanel*>(view->panel()) != nullptr, !google);
        EXPECT_EQ(view->providerPicker()->currentIndex(), google ? 1 : 0);
    }

    auto view = makeView();
    view->providerPicker()->activate(1);
    EXPECT_EQ(defaults->stringValue("analytics_provider"), "google");
    EXPECT_NE(qobject_cast<GooglePanel*>(view->panel()), nullptr);
    view->providerPicker()->activate(0);
    EXPECT_EQ(defaults->stringValue("analytics_provider"), "datafast");
    EXPECT_NE(qobject_cast<DataFastPanel*>(view->panel()), nullptr);
}

TEST_F(AnalyticsViewTest, ConnectingAndDisconnectingDataFast)
{
    DataFastPanel panel(*dataFast);
    panel.show();
    EXPECT_FALSE(panel.showsDashboard());
    panel.keyField()->setText(" \t ");
    EXPECT_FALSE(panel.connectButton()->isEnabled());
    panel.keyField()->setText("  df_key \n");
    ASSERT_TRUE(panel.connectButton()->isEnabled());
    QTest::mouseClick(panel.connectButton(), Qt::LeftButton);
    EXPECT_EQ(store->items.value(kDataFastItem), "df_key");
    EXPECT_TRUE(panel.keyField()->text().isEmpty());
    EXPECT_TRUE(panel.showsDashboard());
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() >= 4; }));
    EXPECT_EQ(server.requests().first().headers.value("authorization"), "Bearer df_key");

    // 7d → 30d sets the window and refreshes once with it.
    const qsizetype before = server.requests().size();
    panel.dashboard()->rangePicker()->activate(1);
    EXPECT_EQ(dataFast->figures().days, 30);
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == before + 4; }));
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(server.requests().size(), before + 4);
    const QUrlQuery query(QString::fromLatin1(server.requests().last().query));
    EXPECT_EQ(QDate::fromString(query.queryItemValue("startAt"), Qt::ISODate).daysTo(
                  QDate::fromString(query.queryItemValue("endAt"), Qt::ISODate)),
        29);

    QTest::mouseClick(panel.dashboard()->disconnectButton(), Qt::LeftButton);
    EXPECT_FALSE(panel.showsDashboard());
    EXPECT_FALSE(store->items.contains(kDataFastItem));

    store->status = platform::SecretStore::Status::Failed;
    panel.keyField()->setText("df_other");
    QTest::mouseClick(panel.connectButton(), Qt::LeftButton);
    EXPECT_FALSE(panel.showsDashboard());
    EXPECT_EQ(panel.message()->text(), "Couldn't save the key to your keyring.");

    // A keyring that answers late: the dashboard at once, the form and the message on refusal.
    store->status = platform::SecretStore::Status::Ok;
    store->deferred = true;
    panel.keyField()->setText("df_late");
    QTest::mouseClick(panel.connectButton(), Qt::LeftButton);
    EXPECT_TRUE(panel.showsDashboard());
    EXPECT_FALSE(panel.message()->isVisibleTo(&panel));
    store->status = platform::SecretStore::Status::Failed;
    store->answerAll();
    EXPECT_FALSE(panel.showsDashboard());
    EXPECT_EQ(panel.message()->text(), "Couldn't save the key to your keyring.");
    EXPECT_TRUE(panel.message()->isVisibleTo(&panel));
}

TEST_F(AnalyticsViewTest, GoogleSetUpTurnsIntoTheDashboard)
{
    auto panel = makeGoogle();
    EXPECT_FALSE(panel->showsDashboard());
    EXPECT_EQ(panel->chooseButton()->text(), "Choose key file…");
    EXPECT_FALSE(panel->disconnectButton()->isVisible());

    // An empty clipboard is handed over as it is and refused.
    QTest::mouseClick(panel->pasteButton(), Qt::LeftButton);
    EXPECT_EQ(panel->message()->text(), "That doesn't look like a Google service-account key file.");
    EXPECT_TRUE(panel->message()->isVisible());
    EXPECT_EQ(store->stores, 0);

    pasteboard.copyText(keyFile());
    QTest::mouseClick(panel->pasteButton(), Qt::LeftButton);
    EXPECT_TRUE(panel->message()->text().isEmpty());
    EXPECT_EQ(panel->keyLoadedLine()->text(),
        "Key loaded for " + loginfixture::kEmail + ". Enter the property ID to finish.");
    EXPECT_EQ(panel->chooseButton()->text(), "Replace key file…");
    EXPECT_TRUE(panel->disconnectButton()->isVisible());
    EXPECT_FALSE(panel->showsDashboard());

    // A measurement id is refused when confirmed, and not stored.
    QTest::keyClicks(panel->propertyField(), "G-ABC");
    QTest::mouseClick(panel->usePropertyButton(), Qt::LeftButton);
    EXPECT_FALSE(panel->showsDashboard());
    EXPECT_EQ(panel->message()->text(), "A property ID is numbers only, such as 123456789.");
    EXPECT_TRUE(panel->message()->isVisible());
    EXPECT_EQ(defaults->stringValue("ga_property_id"), std::nullopt);

    // Typing stays in the form, key by key, until the id is confirmed with Return.
    panel->propertyField()->clear();
    EXPECT_FALSE(panel->usePropertyButton()->isEnabled());
    QTest::keyClicks(panel->propertyField(), "properties/123456789");
    EXPECT_EQ(panel->propertyField()->text(), "properties/123456789");
    EXPECT_FALSE(panel->showsDashboard());
    EXPECT_EQ(defaults->stringValue("ga_property_id"), std::nullopt);
    const qsizetype asked = server.requests().size();
    QTest::keyClick(panel->propertyField(), Qt::Key_Return);
    EXPECT_EQ(defaults->stringValue("ga_property_id"), "properties/123456789");
    EXPECT_TRUE(panel->showsDashboard());
    EXPECT_TRUE(panel->message()->text().isEmpty());
    EXPECT_EQ(panel->readingLine()->text(), "Reading property properties/123456789 as " + loginfixture::kEmail);
    // Confirming connects at once: the sign-in is asked for.
    EXPECT_TRUE(waitUntil([&] { return server.requests().size() > asked; }));

    // The dashboard's Disconnect goes back to the form and keeps the property id.
    QTest::mouseClick(panel->dashboard()->disconnectButton(), Qt::LeftButton);
    EXPECT_FALSE(panel->showsDashboard());
    EXPECT_EQ(panel->propertyField()->text(), "properties/123456789");
    EXPECT_FALSE(store->items.contains(kGoogleItem));
}

TEST_F(AnalyticsViewTest, ChoosingAKeyFile)
{
    struct Case {
        const char* name;
        std::optional<QByteArray> file;
        bool saved;
        QString message;
    };
    const Case cases[] = {
        { "cancelled", std::nullopt, false, {} },
        { "not UTF-8", QByteArray("{\"type\":\"service_account\xff\"}"), false, {} },
        { "not a key file", QByteArray("{}"), false, "That doesn't look like a Google service-account key file." },
        { "a key file", keyFile().toUtf8(), true, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto panel = makeGoogle([&](auto answer) { answer(c.file); });
        QTest::mouseClick(panel->chooseButton(), Qt::LeftButton);
        EXPECT_EQ(store->items.contains(kGoogleItem), c.saved);
        EXPECT_EQ(panel->message()->text(), c.message);
    }
}

TEST_F(AnalyticsViewTest, TheDashboardsTextsAndLists)
{
    AnalyticsStatsView stats;
    stats.resize(608, 300);
    stats.show();
    AnalyticsFigures f;
    stats.setFigures(f);
    EXPECT_EQ(stats.liveLabel()->text(), "0 online now");
    EXPECT_EQ(stats.totals(), (QStringList { "0", "0", "—", "—" }));
    EXPECT_TRUE(stats.pagesList()->items().isEmpty());
    EXPECT_EQ(stats.pagesList()->title(), "Top pages");
    EXPECT_EQ(stats.referrersList()->title(), "Referrers");
    EXPECT_FALSE(stats.errorLabel()->isVisible());
    EXPECT_EQ(stats.rangePicker()->currentIndex(), 0);

    f.liveVisitors = 12;
    f.visitors = 1200;
    f.pageviews = 3400;
    f.bounceRate = 41.6;
    f.avgSeconds = 95.9;
    f.pages = { { "/a-very-long-path/that/goes/on/and/on/and/on/and/on/and/on/and/on/and/on", 3 } };
    f.error = "Google sign-in failed: <b>bold</b>";
    f.days = 30;
    stats.setFigures(f);
    EXPECT_EQ(stats.liveLabel()->text(), "12 online now");
    EXPECT_EQ(stats.totals(), (QStringList { "1200", "3400", "42%", "1m 35s" }));
    EXPECT_EQ(stats.rangePicker()->currentIndex(), 1);
    EXPECT_TRUE(stats.errorLabel()->isVisible());
    EXPECT_EQ(stats.errorLabel()->textFormat(), Qt::PlainText);
    // A long path stays on one row.
    BreakdownList oneShortRow("Top pages");
    oneShortRow.setItems({ { "/", 1 } });
    EXPECT_EQ(stats.pagesList()->sizeHint().height(), oneShortRow.sizeHint().height());
}

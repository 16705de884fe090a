#include "LoginFixture.h"
#include "app/Keychain.h"
#include "app/OutdatedMark.h"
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
#include "platform/FilePanel.h"
#include "platform/Platform.h"
#include "support/Deadline.h"
#include "support/MessageCatcher.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestEnvironment.h"
#include "support/fakes/FakePasteboard.h"
#include "support/fakes/FakeSecretStore.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QUrlQuery>
#include <gtest/gtest.h>
#include <sys/stat.h>

using Reply = testing::orvinta::LoopbackHttpServer::Reply;
using testing::orvinta::LoopbackHttpServer;
using testing::orvinta::waitUntil;

namespace {

const std::pair<QString, QString> kGoogleItem { "com.orvinta.keys", "ga_service_account" };
const std::pair<QString, QString> kDataFastItem { "com.orvinta.keys", "datafast" };

Reply json(const QByteArray& body, int status = 200)
{
    return { status, body, "application/json", 0, {} };
}

// A part of a view by its object name.
template <class T = QWidget>
T* part(const QWidget* view, const QString& name)
{
    T* found = view->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
}

QString text(const QWidget* view, const QString& name)
{
    const QLabel* label = part<QLabel>(view, name);
    return label ? label->text() : QString();
}

// Whether the provider panel shows its dashboard rather than its form.
bool showsDashboard(const QWidget* panel)
{
    return part(panel, "dashboard")->isVisibleTo(panel);
}

// The failure line stands between the live count and the totals, once laid out.
bool errorAboveTheFigures(const QWidget* view)
{
    const QWidget* error = part(view, "error");
    const QWidget* visitors = part(view, "visitors");
    return waitUntil([&] {
        return error->isVisible() && error->mapTo(view, QPoint(0, error->height())).y() <= visitors->mapTo(view, QPoint()).y();
    });
}

QStringList totals(const QWidget* view)
{
    return { text(view, "visitors"), text(view, "pageviews"), text(view, "bounce"), text(view, "avgTime") };
}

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
    void routeDataFast(const Reply& realtime, const Reply& others)
    {
        server.route("/api/v1/analytics/realtime", realtime);
        for (const char* path : { "/api/v1/analytics/overview", "/api/v1/analytics/pages", "/api/v1/analytics/referrers" })
            server.route(path, others);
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
        EXPECT_EQ(view->findChild<GooglePanel*>() != nullptr, google);
        EXPECT_EQ(view->findChild<DataFastPanel*>() != nullptr, !google);
        EXPECT_EQ(part<SegmentedControl>(view.get(), "providerPicker")->currentIndex(), google ? 1 : 0);
    }

    auto view = makeView();
    auto* picker = part<SegmentedControl>(view.get(), "providerPicker");
    picker->activate(1);
    EXPECT_EQ(defaults->stringValue("analytics_provider"), "google");
    EXPECT_NE(view->findChild<GooglePanel*>(), nullptr);
    EXPECT_EQ(view->findChild<DataFastPanel*>(), nullptr);
    picker->activate(0);
    EXPECT_EQ(defaults->stringValue("analytics_provider"), "datafast");
    EXPECT_NE(view->findChild<DataFastPanel*>(), nullptr);
    EXPECT_EQ(view->findChild<GooglePanel*>(), nullptr);
}

// The pill shows the chosen provider's live count, never the other one's.
TEST_F(AnalyticsViewTest, SwitchingTheProviderPutsItsOwnCountOnThePill)
{
    routeDataFast(json(R"({"data":{"visitors":7}})"), json(R"({"data":[]})"));
    store->items.insert(kDataFastItem, "df_key");
    auto view = makeView();
    ASSERT_TRUE(waitUntil([&] { return live.liveVisitors() == 7; }));
    part<SegmentedControl>(view.get(), "providerPicker")->activate(1);
    EXPECT_EQ(live.liveVisitors(), std::nullopt) << "Google has read no count";
    part<SegmentedControl>(view.get(), "providerPicker")->activate(0);
    EXPECT_EQ(live.liveVisitors(), 7);
}

TEST_F(AnalyticsViewTest, ConnectingAndDisconnectingDataFast)
{
    DataFastPanel panel(*dataFast);
    panel.show();
    auto* key = part<QLineEdit>(&panel, "keyField");
    auto* connectButton = part<QPushButton>(&panel, "connectButton");
    auto* message = part<QLabel>(&panel, "keyMessage");
    EXPECT_FALSE(showsDashboard(&panel));
    key->setText(" \t ");
    EXPECT_FALSE(connectButton->isEnabled());
    key->setText("  df_key \n");
    ASSERT_TRUE(connectButton->isEnabled());
    QTest::mouseClick(connectButton, Qt::LeftButton);
    EXPECT_EQ(store->items.value(kDataFastItem), "df_key");
    EXPECT_TRUE(key->text().isEmpty());
    EXPECT_TRUE(showsDashboard(&panel));
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() >= 4; }));
    EXPECT_EQ(server.requests().first().headers.value("authorization"), "Bearer df_key");

    // 7d → 30d sets the window and refreshes once with it.
    ASSERT_TRUE(waitUntil([&] { return !dataFast->figures().loading; }));
    const qsizetype before = server.requests().size();
    part<SegmentedControl>(&panel, "rangePicker")->activate(1);
    EXPECT_EQ(dataFast->figures().days, 30);
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == before + 4; }));
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(server.requests().size(), before + 4);
    const QUrlQuery query(QString::fromLatin1(server.requests().last().query));
    EXPECT_EQ(QDate::fromString(query.queryItemValue("startAt"), Qt::ISODate).daysTo(
                  QDate::fromString(query.queryItemValue("endAt"), Qt::ISODate)),
        29);

    QTest::mouseClick(part<QPushButton>(&panel, "disconnectButton"), Qt::LeftButton);
    EXPECT_FALSE(showsDashboard(&panel));
    EXPECT_FALSE(store->items.contains(kDataFastItem));

    store->status = platform::SecretStore::Status::Failed;
    key->setText("df_other");
    QTest::mouseClick(connectButton, Qt::LeftButton);
    EXPECT_FALSE(showsDashboard(&panel));
    EXPECT_EQ(message->text(), "Couldn't save the key to your keyring.");

    // A keyring that answers late: the dashboard at once, the form and the message on refusal.
    store->status = platform::SecretStore::Status::Ok;
    store->deferred = true;
    key->setText("df_late");
    QTest::mouseClick(connectButton, Qt::LeftButton);
    EXPECT_TRUE(showsDashboard(&panel));
    EXPECT_FALSE(message->isVisibleTo(&panel));
    store->status = platform::SecretStore::Status::Failed;
    store->answerAll();
    EXPECT_FALSE(showsDashboard(&panel));
    EXPECT_EQ(message->text(), "Couldn't save the key to your keyring.");
    EXPECT_TRUE(message->isVisibleTo(&panel));
}

// A refused or garbled answer is said right under the live count, never read as zero traffic:
// a first connection that fails shows no figure and no live dot; figures read before stay,
// dimmed, with the failure saying so, and the dot goes.
TEST_F(AnalyticsViewTest, FailuresShowNoZerosAndNoLiveDot)
{
    struct Case {
        const char* name;
        Reply reply;
        QString error;
    };
    const Case cases[] = {
        { "key rejected", json("{}", 401), "Key rejected (HTTP 401)" },
        { "a page instead of figures", json("<html>Sign in</html>"), "Unexpected response" },
        // A reply of another shape holds none of the figures: a failure, never zero visitors.
        { "the service's own error", json(R"({"status":"error","message":"something odd"})"), "DataFast: something odd" },
        { "no rows", json(R"({"status":"success"})"), "Unexpected response" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store->items.insert(kDataFastItem, "df_key");
        routeDataFast(c.reply, c.reply);
        AnalyticsService service(keychain, *defaults, live);
        DataFastPanel panel(service);
        panel.resize(608, 400);
        panel.show();
        ASSERT_TRUE(waitUntil([&] { return service.figures().error.has_value() && !service.figures().loading; }));
        EXPECT_EQ(totals(&panel), (QStringList { "—", "—", "—", "—" }));
        EXPECT_EQ(text(&panel, "liveCount"), "— online now");
        EXPECT_FALSE(part(&panel, "liveDot")->isVisible());
        EXPECT_EQ(text(&panel, "error"), c.error);
        EXPECT_EQ(live.liveVisitors(), std::nullopt);

        routeDataFast(json(R"({"data":{"visitors":7}})"), json(R"({"data":[{"visitors":37020,"pageviews":90000}]})"));
        service.refresh();
        ASSERT_TRUE(waitUntil([&] { return !service.figures().error && !service.figures().loading; }));
        EXPECT_EQ(totals(&panel).mid(0, 2), (QStringList { "37020", "90000" }));
        EXPECT_EQ(text(&panel, "liveCount"), "7 online now");
        EXPECT_TRUE(part(&panel, "liveDot")->isVisible());
        EXPECT_FALSE(part(&panel, "error")->isVisible());
        for (const char* figures : { "totals", "topPages", "referrers" })
            EXPECT_FALSE(OutdatedMark::isApplied(part(&panel, figures))) << figures;

        routeDataFast(c.reply, c.reply);
        service.refresh();
        ASSERT_TRUE(waitUntil([&] { return service.figures().error.has_value() && !service.figures().loading; }));
        EXPECT_EQ(totals(&panel).mid(0, 2), (QStringList { "37020", "90000" }));
        EXPECT_EQ(text(&panel, "liveCount"), "7 online when last read");
        EXPECT_FALSE(part(&panel, "liveDot")->isVisible());
        EXPECT_EQ(text(&panel, "error"), c.error + " · Showing the last figures read");
        for (const char* figures : { "totals", "topPages", "referrers" })
            EXPECT_TRUE(OutdatedMark::isApplied(part(&panel, figures))) << figures;
        EXPECT_EQ(live.liveVisitors(), std::nullopt);
        // Where the figures are, not under the lists.
        EXPECT_TRUE(errorAboveTheFigures(&panel));
        store->items.clear();
    }
}

TEST_F(AnalyticsViewTest, GoogleSetUpTurnsIntoTheDashboard)
{
    auto panel = makeGoogle();
    auto* choose = part<QPushButton>(panel.get(), "chooseButton");
    auto* paste = part<QPushButton>(panel.get(), "pasteButton");
    auto* forget = part<QPushButton>(panel.get(), "keyDisconnectButton");
    auto* property = part<QLineEdit>(panel.get(), "propertyField");
    auto* message = part<QLabel>(panel.get(), "message");
    EXPECT_FALSE(showsDashboard(panel.get()));
    EXPECT_EQ(choose->text(), "Choose key file…");
    EXPECT_FALSE(forget->isVisible());

    // An empty clipboard is handed over as it is and refused.
    QTest::mouseClick(paste, Qt::LeftButton);
    EXPECT_EQ(message->text(), "That doesn't look like a Google service-account key file.");
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(store->stores, 0);

    pasteboard.copyText(keyFile());
    QTest::mouseClick(paste, Qt::LeftButton);
    EXPECT_TRUE(message->text().isEmpty());
    EXPECT_EQ(text(panel.get(), "keyLoaded"), "Key loaded for " + loginfixture::kEmail + ". Enter the property ID to finish.");
    EXPECT_EQ(choose->text(), "Replace key file…");
    EXPECT_TRUE(forget->isVisible());
    EXPECT_FALSE(showsDashboard(panel.get()));

    // A measurement id is refused when confirmed, and not stored.
    QTest::keyClicks(property, "G-ABC");
    QTest::mouseClick(part<QPushButton>(panel.get(), "usePropertyButton"), Qt::LeftButton);
    EXPECT_FALSE(showsDashboard(panel.get()));
    EXPECT_EQ(message->text(), "A property ID is numbers only, such as 123456789.");
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(defaults->stringValue("ga_property_id"), std::nullopt);

    // Typing stays in the form, key by key, until the id is confirmed with Return.
    property->clear();
    EXPECT_FALSE(part<QPushButton>(panel.get(), "usePropertyButton")->isEnabled());
    QTest::keyClicks(property, "properties/123456789");
    EXPECT_EQ(property->text(), "properties/123456789");
    EXPECT_FALSE(showsDashboard(panel.get()));
    EXPECT_EQ(defaults->stringValue("ga_property_id"), std::nullopt);
    const qsizetype asked = server.requests().size();
    QTest::keyClick(property, Qt::Key_Return);
    EXPECT_EQ(defaults->stringValue("ga_property_id"), "properties/123456789");
    EXPECT_TRUE(showsDashboard(panel.get()));
    EXPECT_TRUE(message->text().isEmpty());
    EXPECT_EQ(text(panel.get(), "readingLine"), "Reading property properties/123456789 as " + loginfixture::kEmail);
    // Confirming connects at once: the sign-in is asked for.
    EXPECT_TRUE(waitUntil([&] { return server.requests().size() > asked; }));
    // The sign-in is refused: said where the figures are, none of them read.
    ASSERT_TRUE(waitUntil([&] { return google->figures().error.has_value(); }));
    EXPECT_EQ(text(panel.get(), "error"), "Google sign-in failed: invalid_grant");
    EXPECT_EQ(totals(panel.get()), (QStringList { "—", "—", "—", "—" }));
    EXPECT_TRUE(errorAboveTheFigures(panel.get()));

    // The dashboard's Disconnect goes back to the form and keeps the property id.
    QTest::mouseClick(part<QPushButton>(panel.get(), "disconnectButton"), Qt::LeftButton);
    EXPECT_FALSE(showsDashboard(panel.get()));
    EXPECT_EQ(property->text(), "properties/123456789");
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
        QTest::mouseClick(part<QPushButton>(panel.get(), "chooseButton"), Qt::LeftButton);
        EXPECT_EQ(store->items.contains(kGoogleItem), c.saved);
        EXPECT_EQ(text(panel.get(), "message"), c.message);
    }
}

TEST_F(AnalyticsViewTest, TheDashboardsTextsAndLists)
{
    AnalyticsStatsView stats;
    stats.resize(608, 300);
    stats.show();
    AnalyticsFigures f;
    stats.setFigures(f);
    auto* pages = part<BreakdownList>(&stats, "topPages");
    EXPECT_EQ(text(&stats, "liveCount"), "— online now");
    EXPECT_EQ(totals(&stats), (QStringList { "—", "—", "—", "—" }));
    EXPECT_TRUE(pages->items().isEmpty());
    EXPECT_EQ(pages->title(), "Top pages");
    EXPECT_EQ(part<BreakdownList>(&stats, "referrers")->title(), "Referrers");
    EXPECT_FALSE(part(&stats, "error")->isVisible());
    EXPECT_EQ(part<SegmentedControl>(&stats, "rangePicker")->currentIndex(), 0);

    f.liveVisitors = 12;
    f.visitors = 1200;
    f.pageviews = 3400;
    f.bounceRate = 41.6;
    f.avgSeconds = 95.9;
    f.pages = { { "/a-very-long-path/that/goes/on/and/on/and/on/and/on/and/on/and/on/and/on", 3 } };
    f.error = "Google sign-in failed: <b>bold</b>";
    f.days = 30;
    stats.setFigures(f);
    EXPECT_EQ(text(&stats, "liveCount"), "12 online now");
    EXPECT_TRUE(part(&stats, "liveDot")->isVisible());
    EXPECT_EQ(totals(&stats), (QStringList { "1200", "3400", "42%", "1m 35s" }));
    EXPECT_EQ(part<SegmentedControl>(&stats, "rangePicker")->currentIndex(), 1);
    EXPECT_TRUE(part(&stats, "error")->isVisible());
    EXPECT_EQ(part<QLabel>(&stats, "error")->textFormat(), Qt::PlainText);
    // A long path stays on one row.
    BreakdownList oneShortRow("Top pages");
    oneShortRow.setItems({ { "/", 1 } });
    EXPECT_EQ(pages->sizeHint().height(), oneShortRow.sizeHint().height());
}

namespace {

// An open panel whose user picks the file at path at once.
class PickingFilePanel : public platform::FilePanel {
public:
    void open(const Request&, Done done) override { done({ path }); }
    QString path;
};

} // namespace

// The key file the user picks is read off the main thread, through the door: a real key is taken;
// a pipe, a link to an endless device or a file far larger than a key is not read (nothing
// happens, as for any file that cannot be read) and is named once; the panel is let go each time.
TEST_F(AnalyticsViewTest, AKeyFileIsReadOffTheMainThreadAndOnlyWhenItIsOne)
{
    const auto picker = std::make_shared<PickingFilePanel>();
    platform::Platform::install<platform::FilePanel>(picker);
    const QString folder = testing::orvinta::homeDir() + "/keys";
    QDir().mkpath(folder);
    const auto written = [&](const QString& name, const QByteArray& bytes) {
        QFile f(folder + "/" + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + "/pipe.json").constData(), 0600), 0);
    ASSERT_TRUE(QFile::link("/dev/zero", folder + "/zero.json"));
    const QStringList refused = { folder + "/pipe.json", folder + "/zero.json",
        written("huge.json", "{\"pad\":\"" + QByteArray(2 * 1024 * 1024, 'x') + "\"}") };

    auto panel = makeGoogle();
    auto* choose = part<QPushButton>(panel.get(), "chooseButton");
    testing::orvinta::MessageCatcher messages;
    for (const QString& path : refused) {
        SCOPED_TRACE(path.toStdString());
        picker->path = path;
        testing::orvinta::PipeRescue rescue(path, 10000);
        QTest::mouseClick(choose, Qt::LeftButton);
        EXPECT_FALSE(rescue.disarm()) << "the main thread waited on the file";
        ASSERT_TRUE(waitUntil([&] { return !LiveActivityCenter::shared().heldOpen(); }));
        EXPECT_EQ(messages.containing(path + " is not read").size(), 1);
        EXPECT_EQ(choose->text(), "Choose key file…");
        EXPECT_EQ(store->stores, 0);
    }

    picker->path = written("key.json", keyFile().toUtf8());
    QTest::mouseClick(choose, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return choose->text() == "Replace key file…"; }));
    EXPECT_EQ(text(panel.get(), "keyLoaded"), "Key loaded for " + loginfixture::kEmail + ". Enter the property ID to finish.");
    platform::Platform::install<platform::FilePanel>(nullptr);
}

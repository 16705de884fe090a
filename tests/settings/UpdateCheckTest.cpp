#include "panel/LiveActivityCenter.h"
#include "platform/Defaults.h"
#include "platform/NotificationHub.h"
#include "platform/Platform.h"
#include "settings/AppUpdater.h"
#include "settings/Appcast.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestEnvironment.h"
#include "support/fakes/FakeClock.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using testing::orvinta::LoopbackHttpServer;

namespace {

QByteArray fixture(const QString& name)
{
    QFile file(testing::orvinta::sourceDir() + "/tests/settings/fixtures/" + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

LoopbackHttpServer::Reply reply(int status, const QByteArray& body, const QByteArray& type)
{
    LoopbackHttpServer::Reply r;
    r.status = status;
    r.body = body;
    r.contentType = type;
    return r;
}

} // namespace

TEST(Appcast, ParseKeepsWellFormedReleases)
{
    const auto items = Appcast::parse(fixture("appcast.xml"));
    ASSERT_TRUE(items);
    // The plain-http page and the release without a whole-number build are left out.
    ASSERT_EQ(items->size(), 2);
    EXPECT_EQ((*items)[0].shortVersion, "1.1");
    EXPECT_EQ((*items)[0].build, 7);
    EXPECT_EQ((*items)[0].notes, "Faster pill. <b>not bold</b>");
    EXPECT_EQ((*items)[1].link, QUrl("https://orvinta.app/releases/1.2"));

    const QList<QByteArray> malformed { "", "<rss><channel><item></channel></rss>", "<feed/>", "<rss version=\"2.0\"/>",
        "not xml at all" };
    for (const QByteArray& text : malformed)
        EXPECT_FALSE(Appcast::parse(text)) << text.toStdString();
}

TEST(Appcast, NewestNeedsAGreaterBuild)
{
    const auto items = *Appcast::parse(fixture("appcast.xml"));
    struct Case {
        qint64 current;
        std::optional<qint64> offered;
    };
    for (const Case& c : { Case { 1, 9 }, Case { 8, 9 }, Case { 9, std::nullopt }, Case { 12, std::nullopt } }) {
        const auto newest = Appcast::newest(items, c.current);
        EXPECT_EQ(newest ? std::optional<qint64>(newest->build) : std::nullopt, c.offered) << c.current;
    }
}

TEST(Appcast, VerifyTakesOnlyTheExactSignedBytes)
{
    const QByteArray feed = fixture("appcast.xml");
    const QByteArray signature = fixture("appcast.xml.sig");
    const QByteArray key = fixture("update-test-public.pem");
    EXPECT_TRUE(Appcast::verify(feed, signature, key));
    EXPECT_TRUE(Appcast::verify(feed, signature + "\n", key));

    QByteArray tampered = feed;
    tampered[tampered.indexOf("<orv:version>9") + 13] = '8';
    EXPECT_FALSE(Appcast::verify(tampered, signature, key));
    EXPECT_FALSE(Appcast::verify(feed, signature, fixture("update-other-public.pem")));
    EXPECT_FALSE(Appcast::verify(feed, "", key));
    EXPECT_FALSE(Appcast::verify(feed, "not base64 !!", key));
    EXPECT_FALSE(Appcast::verify(feed, signature, "-----BEGIN PUBLIC KEY-----\ngarbage\n-----END PUBLIC KEY-----\n"));
}

class AppUpdaterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::Platform::install<platform::Clock>(clock);
        server.route("/appcast.xml", reply(200, fixture("appcast.xml"), "application/rss+xml"));
        server.route("/appcast.xml.sig", reply(200, fixture("appcast.xml.sig"), "text/plain"));
        platform::NotificationHub::shared().observe("OrvintaClosePanel", &observer, [this] { ++closeRequests; });
    }
    void TearDown() override { platform::Platform::install<platform::Clock>(platform::Clock::createDefault()); }

    std::unique_ptr<AppUpdater> make(qint64 build, const QUrl& feed = {})
    {
        return std::make_unique<AppUpdater>(
            AppUpdater::Config { feed.isEmpty() ? server.url("/appcast.xml") : feed, fixture("update-test-public.pem"), build },
            defaults, center);
    }

    QTemporaryDir dir;
    platform::Defaults defaults { dir.path() + "/settings.json" };
    LiveActivityCenter center;
    LoopbackHttpServer server;
    std::shared_ptr<testing::orvinta::FakeClock> clock = std::make_shared<testing::orvinta::FakeClock>();
    QObject observer;
    int closeRequests = 0;
};

TEST_F(AppUpdaterTest, UserCheckOffersTheNewestSignedRelease)
{
    auto updater = make(7);
    ASSERT_TRUE(updater->canCheck());
    QSignalSpy found(updater.get(), &AppUpdater::updateFound);
    updater->checkForUpdates();
    // No check while one runs, and no close request with the panel closed.
    EXPECT_FALSE(updater->canCheck());
    ASSERT_TRUE(found.wait(10000));
    EXPECT_EQ(found[0][0].value<AppcastItem>().shortVersion, "1.2");
    EXPECT_TRUE(found[0][1].toBool());
    EXPECT_TRUE(updater->canCheck());
    EXPECT_EQ(closeRequests, 0);
    EXPECT_EQ(defaults.dateValue("updates_last_check"), clock->now());
}

TEST_F(AppUpdaterTest, OpenPanelIsClosedAndTheCheckWaits)
{
    center.setPanelOpen(true);
    EXPECT_EQ(AppUpdater::startDelayMs(true), 350);
    EXPECT_EQ(AppUpdater::startDelayMs(false), 0);
    auto updater = make(9);
    QSignalSpy upToDate(updater.get(), &AppUpdater::upToDate);
    updater->checkForUpdates();
    QCoreApplication::processEvents();
    EXPECT_EQ(closeRequests, 1);
    EXPECT_TRUE(server.requests().isEmpty());
    ASSERT_TRUE(upToDate.wait(10000));
    EXPECT_EQ(server.requests().size(), 2);
}

TEST_F(AppUpdaterTest, BadFeedsOfferNothing)
{
    struct Case {
        const char* name;
        QByteArray feed;
        QByteArray signature;
        int signatureStatus;
    };
    const QByteArray good = fixture("appcast.xml");
    QByteArray tampered = good;
    tampered.replace("Weather tab.", "Weather tab!");
    const QList<Case> cases {
        { "tampered", tampered, fixture("appcast.xml.sig"), 200 },
        { "no signature", good, "", 404 },
        { "malformed but signed", "<rss", "", 200 },
    };
    for (const Case& c : cases) {
        server.route("/appcast.xml", reply(200, c.feed, "application/rss+xml"));
        server.route("/appcast.xml.sig", reply(c.signatureStatus, c.signature, "text/plain"));
        auto updater = make(1);
        QSignalSpy failed(updater.get(), &AppUpdater::checkFailed);
        QSignalSpy found(updater.get(), &AppUpdater::updateFound);
        updater->checkForUpdates();
        ASSERT_TRUE(failed.wait(10000)) << c.name;
        EXPECT_TRUE(found.isEmpty()) << c.name;
        EXPECT_TRUE(updater->canCheck()) << c.name;
    }
}

TEST_F(AppUpdaterTest, OnlySecureFeedsAreConfigured)
{
    EXPECT_FALSE(make(1, QUrl("http://updates.example.org/appcast.xml"))->canCheck());
    EXPECT_FALSE(make(1, QUrl("ftp://127.0.0.1/appcast.xml"))->canCheck());
    EXPECT_TRUE(make(1, QUrl("https://updates.example.org/appcast.xml"))->canCheck());
    AppUpdater none({ QUrl(), fixture("update-test-public.pem"), 1 }, defaults, center);
    EXPECT_FALSE(none.canCheck());
    AppUpdater keyless({ server.url("/appcast.xml"), QByteArray(), 1 }, defaults, center);
    EXPECT_FALSE(keyless.canCheck());
}

TEST_F(AppUpdaterTest, AutomaticChecksRunDaily)
{
    const QDateTime now = clock->now();
    EXPECT_TRUE(AppUpdater::automaticCheckDue(true, std::nullopt, now));
    EXPECT_FALSE(AppUpdater::automaticCheckDue(false, std::nullopt, now));
    EXPECT_FALSE(AppUpdater::automaticCheckDue(true, now.addSecs(-23 * 3600), now));
    EXPECT_TRUE(AppUpdater::automaticCheckDue(true, now.addSecs(-24 * 3600), now));
    EXPECT_TRUE(AppUpdater::automaticCheckDue(true, now.addSecs(3600), now));

    auto updater = make(1);
    QSignalSpy found(updater.get(), &AppUpdater::updateFound);
    QSignalSpy changed(updater.get(), &AppUpdater::changed);
    updater->setAutomaticChecks(false);
    EXPECT_FALSE(updater->automaticChecks());
    EXPECT_EQ(changed.size(), 1);
    updater->runAutomaticCheckIfDue();
    QCoreApplication::processEvents();
    EXPECT_TRUE(server.requests().isEmpty());

    updater->setAutomaticChecks(true);
    updater->runAutomaticCheckIfDue();
    ASSERT_TRUE(found.wait(10000));
    EXPECT_FALSE(found[0][1].toBool());
    clock->advance(12 * 3600 * 1000LL);
    updater->runAutomaticCheckIfDue();
    QCoreApplication::processEvents();
    EXPECT_EQ(server.requests().size(), 2);
    clock->advance(12 * 3600 * 1000LL);
    updater->runAutomaticCheckIfDue();
    ASSERT_TRUE(found.wait(10000));
    EXPECT_EQ(server.requests().size(), 4);
}

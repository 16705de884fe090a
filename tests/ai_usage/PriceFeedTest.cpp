#include "ai_usage/PriceFeed.h"
#include "platform/Platform.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestEnvironment.h"
#include "support/fakes/FakeClock.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

using testing::orvinta::LoopbackHttpServer;
using testing::orvinta::waitUntil;

namespace {

const QByteArray kList = R"({"gpt-5":{"input_cost_per_token":1e-6,"output_cost_per_token":1e-5}})";
LoopbackHttpServer::Reply reply(int status, const QByteArray& body, int delayMs = 0)
{
    LoopbackHttpServer::Reply r;
    r.status = status;
    r.body = body;
    r.delayMs = delayMs;
    return r;
}

const QByteArray kOld = R"({"old-model":{"input_cost_per_token":1,"output_cost_per_token":1}})";

// The models a list in hand prices.
QStringList models(const std::optional<PriceList::Table>& list)
{
    return list ? QStringList(list->rates.keys()) : QStringList();
}

class PriceFeedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::Platform::install<platform::Clock>(clock);
        server.route("/prices.json", reply(200, kList));
    }
    void TearDown() override { platform::Platform::install<platform::Clock>(nullptr); }

    QString file() const { return dir.path() + "/Orvinta/model_prices.json"; }
    void writeFile(const QByteArray& data, qint64 ageSeconds)
    {
        QDir().mkpath(dir.path() + "/Orvinta");
        QFile f(file());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        f.flush();
        f.setFileTime(clock->now().addSecs(-ageSeconds), QFileDevice::FileModificationTime);
    }
    std::unique_ptr<PriceFeed> make() { return std::make_unique<PriceFeed>(file(), server.url("/prices.json")); }
    void settle(PriceFeed& feed) { ASSERT_TRUE(waitUntil([&] { return !feed.fetching(); })); }

    std::shared_ptr<testing::orvinta::FakeClock> clock
        = std::make_shared<testing::orvinta::FakeClock>(QDateTime::currentDateTimeUtc());
    LoopbackHttpServer server;
    QTemporaryDir dir { testing::orvinta::homeDir() + "/prices-XXXXXX" };
};

TEST_F(PriceFeedTest, DownloadsAMissingListAndKeepsItsBytes)
{
    auto feed = make();
    QSignalSpy downloaded(feed.get(), &PriceFeed::downloaded);
    EXPECT_EQ(feed->load(), std::nullopt);
    settle(*feed);
    ASSERT_TRUE(waitUntil([&] { return downloaded.count() == 1; }));
    EXPECT_EQ(models(feed->load()), QStringList { "gpt-5" });
    QFile f(file());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), kList);
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(PriceFeedTest, AgeDecidesTheDownload)
{
    struct Case {
        qint64 age;
        int downloads;
    };
    for (const Case c : { Case { 3600, 0 }, Case { 86400, 0 }, Case { 86401, 1 } }) {
        writeFile(kOld, c.age);
        const int before = int(server.requests().size());
        auto feed = make();
        // A stale list is still handed out at once.
        EXPECT_EQ(models(feed->load()), QStringList { "old-model" }) << c.age;
        settle(*feed);
        EXPECT_EQ(server.requests().size() - before, c.downloads) << c.age;
    }
}

TEST_F(PriceFeedTest, IgnoresBadRepliesAndTriesAgainOnTheNextLoad)
{
    LoopbackHttpServer::Reply dropped = reply(200, kList);
    dropped.reset = true; // no network to speak of
    for (const auto& bad : { reply(200, "{}"), reply(500, kList), reply(200, "[1]"), dropped }) {
        server.route("/prices.json", bad);
        auto feed = make();
        feed->load();
        settle(*feed);
        const int before = int(server.requests().size());
        EXPECT_EQ(feed->load(), std::nullopt);
        settle(*feed);
        EXPECT_EQ(server.requests().size(), before + 1); // each load tries again
        EXPECT_FALSE(QFile::exists(file()));
    }
}

TEST_F(PriceFeedTest, OneDownloadAtATimeAndNoLoopWhenTheFileCannotBeWritten)
{
    server.route("/prices.json", reply(200, kList, 300));
    // The data folder is a file: nothing can be written there.
    QFile blocker(dir.path() + "/Orvinta");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto feed = make();
    feed->load();
    feed->load();
    EXPECT_TRUE(feed->fetching());
    settle(*feed);
    EXPECT_EQ(models(feed->load()), QStringList { "gpt-5" }); // in memory all the same
    for (int i = 0; i < 3; ++i) {
        feed->load();
        settle(*feed);
    }
    EXPECT_EQ(server.requests().size(), 1);
    // A day later the next load tries again.
    clock->advance(86401LL * 1000);
    feed->load();
    settle(*feed);
    EXPECT_EQ(server.requests().size(), 2);
}

} // namespace

#include "ai_usage/PriceFeed.h"
#include "platform/Platform.h"
#include "platform/RegularFile.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestEnvironment.h"
#include "support/fakes/FakeClock.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimeZone>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <thread>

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

// Whatever takes the list's place that is no file of a sane size gives no list: load() returns at
// once, neither waiting for a pipe's writer nor reading a device, and a download still replaces it.
TEST_F(PriceFeedTest, AnythingButASmallRegularFileGivesNoList)
{
    struct Case {
        const char* name;
        std::function<void(const QString& path)> make;
    };
    const Case cases[] = {
        { "pipe without a writer", [](const QString& p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0); } },
        { "link to an endless device", [](const QString& p) { ASSERT_TRUE(QFile::link("/dev/zero", p)); } },
        { "folder", [](const QString& p) { ASSERT_TRUE(QDir().mkpath(p)); } },
        { "larger than any list", [](const QString& p) {
              QFile f(p);
              ASSERT_TRUE(f.open(QIODevice::WriteOnly));
              f.write(kList);
              ASSERT_TRUE(f.resize(PriceFeed::kMaxBytes + 1));
          } },
    };
    server.route("/prices.json", reply(404, ""));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(dir.path() + "/Orvinta").removeRecursively();
        QDir().mkpath(dir.path() + "/Orvinta");
        c.make(file());
        auto feed = make();
        auto result = std::make_shared<std::promise<std::optional<PriceList::Table>>>();
        auto loaded = result->get_future();
        std::thread([feed = feed.get(), result] { result->set_value(feed->load()); }).detach();
        if (loaded.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            // A read that never ends is left to run, with the feed it uses, until the test ends.
            (void)feed.release();
            FAIL() << "load() still running after 20 s";
        }
        EXPECT_EQ(loaded.get(), std::nullopt);
        settle(*feed);
    }
    // A download replaces the pipe with the list it brings.
    server.route("/prices.json", reply(200, kList));
    QDir(dir.path() + "/Orvinta").removeRecursively();
    QDir().mkpath(dir.path() + "/Orvinta");
    ASSERT_EQ(::mkfifo(QFile::encodeName(file()).constData(), 0600), 0);
    clock->advance(2LL * 86400 * 1000);
    auto feed = make();
    QSignalSpy downloaded(feed.get(), &PriceFeed::downloaded);
    EXPECT_EQ(feed->load(), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return downloaded.count() == 1; }));
    EXPECT_EQ(models(feed->load()), QStringList { "gpt-5" });
    EXPECT_EQ(platform::RegularFile::readBounded(file(), PriceFeed::kMaxBytes).bytes, kList);
}

} // namespace

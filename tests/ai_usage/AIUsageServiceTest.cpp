#include "ai_usage/AIUsageService.h"
#include "ai_usage/LogTree.h"
#include "ai_usage/PriceFeed.h"
#include "platform/Platform.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestEnvironment.h"
#include "support/fakes/FakeClock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

using testing::orvinta::LoopbackHttpServer;
using testing::orvinta::waitUntil;

namespace {

const QDateTime kNow(QDate(2026, 3, 14), QTime(12, 0), QTimeZone::utc());
const QByteArray kPrices = R"({"gpt-5":{"input_cost_per_token":1e-6,"output_cost_per_token":1e-5}})";

QByteArray stamp(qint64 secondsAgo) { return kNow.addSecs(-secondsAgo).toString(Qt::ISODateWithMs).toUtf8(); }

QByteArray event(qint64 secondsAgo, const QByteArray& payload)
{
    return R"({"timestamp":")" + stamp(secondsAgo) + R"(","type":"event_msg","payload":{"type":"token_count",)" + payload + "}}\n";
}

// A rate-limit event whose primary window is used percent full.
QByteArray limits(double percent, qint64 secondsAgo = 60)
{
    return event(secondsAgo,
        R"("info":null,"rate_limits":{"primary":{"used_percent":)" + QByteArray::number(percent)
            + R"(,"window_minutes":300,"resets_in_seconds":3600},"plan_type":"plus"})");
}

// A usage event: tokens used by the last request, and the session's running total.
QByteArray used(qint64 tokens, qint64 cumulative, qint64 secondsAgo = 60)
{
    return event(secondsAgo,
        R"("info":{"total_token_usage":{"total_tokens":)" + QByteArray::number(cumulative)
            + R"(},"last_token_usage":{"input_tokens":)" + QByteArray::number(tokens)
            + R"(,"cached_input_tokens":0,"output_tokens":0,"total_tokens":)" + QByteArray::number(tokens) + "}},\"rate_limits\":null");
}

QByteArray turn(const char* model)
{
    return R"({"timestamp":")" + stamp(3600) + R"(","type":"turn_context","payload":{"cwd":"/w","model":")" + model + "\"}}\n";
}

LoopbackHttpServer::Reply reply(int status, const QByteArray& body, int delayMs = 0)
{
    return { status, body, "application/json", delayMs, {} };
}

class AIUsageServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::Platform::install<platform::Clock>(clock);
        // No price list unless a test serves one.
        server.route("/prices.json", reply(404, ""));
    }
    void TearDown() override
    {
        service.reset();
        feed.reset();
        platform::Platform::install<platform::Clock>(nullptr);
    }
    AIUsageService& make()
    {
        feed = std::make_unique<PriceFeed>(home.path() + "/data/model_prices.json", server.url("/prices.json"));
        service = std::make_unique<AIUsageService>(home.path(), *feed, nullptr, QTimeZone::utc());
        return *service;
    }
    void scanNow()
    {
        service->refresh();
        ASSERT_TRUE(waitUntil([&] { return !service->loading(); }));
    }
    // A log below the sessions folder, last written ageSeconds before now.
    QString write(const QString& name, const QByteArray& data, qint64 ageSeconds)
    {
        const QString path = home.path() + "/.codex/sessions/" + name;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(data);
        f.close();
        touch(path, ageSeconds);
        return path;
    }
    void touch(const QString& path, qint64 ageSeconds)
    {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadWrite));
        EXPECT_TRUE(f.setFileTime(kNow.addSecs(-ageSeconds), QFileDevice::FileModificationTime));
    }
    std::optional<double> primaryPercent() const
    {
        if (!service->codex() || !service->codex()->primary)
            return std::nullopt;
        return service->codex()->primary->usedPercent;
    }

    std::shared_ptr<testing::orvinta::FakeClock> clock = std::make_shared<testing::orvinta::FakeClock>(kNow);
    LoopbackHttpServer server;
    QTemporaryDir home { testing::orvinta::homeDir() + "/codex-home-XXXXXX" };
    std::unique_ptr<PriceFeed> feed;
    std::unique_ptr<AIUsageService> service;
};

TEST_F(AIUsageServiceTest, WithoutLogsThirtyZeroDays)
{
    AIUsageService& s = make();
    EXPECT_FALSE(s.hasData());
    EXPECT_TRUE(s.codexDays().isEmpty());
    QSignalSpy changes(&s, &AIUsageService::changed);
    s.refresh();
    EXPECT_TRUE(s.loading());
    s.refresh(); // dropped while the scan runs
    ASSERT_TRUE(waitUntil([&] { return !s.loading(); }));
    EXPECT_EQ(changes.count(), 2);
    EXPECT_TRUE(s.hasData());
    EXPECT_FALSE(s.codexFound());
    EXPECT_EQ(s.codex(), std::nullopt);
    EXPECT_EQ(s.codexDays(), QList<qint64>(30, 0));
    EXPECT_EQ(s.codexDayCost(), QList<double>(30, 0.0));
}

// The snapshot comes from the newest of the three newest files whose events carry a window; when
// none does, from the newest that gives any snapshot at all.
TEST_F(AIUsageServiceTest, SnapshotFromTheThreeNewestFiles)
{
    struct File {
        QByteArray data;
        qint64 age;
    };
    struct Case {
        const char* name;
        QList<File> files;
        std::optional<double> percent;
        std::optional<qint64> total;
    };
    const QByteArray longTail = limits(90) + QByteArray(500000, 'x') + "\n" + used(5, 777);
    const Case cases[] = {
        { "window only in the oldest of three",
            { { used(5, 100), 10 }, { used(5, 200), 20 }, { limits(40), 30 }, { limits(99), 40 } }, 40, std::nullopt },
        { "a fourth file is never consulted", { { used(5, 100), 10 }, { used(5, 200), 20 }, { "{}\n", 30 }, { limits(99), 40 } },
            std::nullopt, 100 },
        { "windows merged with a later total", { { limits(25) + used(5, 300), 10 } }, 25, 300 },
        // The newest file's only window lies before its last 400000 bytes.
        { "window out of the tail", { { longTail, 10 }, { limits(60), 20 } }, 60, std::nullopt },
        { "no events at all", { { "{\"type\":\"session_meta\"}\n", 10 } }, std::nullopt, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(home.path() + "/.codex").removeRecursively();
        for (int i = 0; i < c.files.size(); ++i)
            write(QStringLiteral("2026/03/14/rollout-%1.jsonl").arg(i), c.files[i].data, c.files[i].age);
        make();
        scanNow();
        EXPECT_TRUE(service->codexFound());
        EXPECT_EQ(primaryPercent(), c.percent);
        if (!c.percent && !c.total) {
            EXPECT_EQ(service->codex(), std::nullopt);
        } else {
            ASSERT_TRUE(service->codex());
            EXPECT_EQ(service->codex()->totalTokens, c.total);
        }
    }
}

// Where the last 400000 bytes begin inside a two-byte character, the tail still reads from its
// first whole line.
TEST_F(AIUsageServiceTest, ATailCutInsideACharacterStillGivesTheSnapshot)
{
    const auto build = [](bool pad) {
        QByteArray accents;
        for (int i = 0; i < 250000; ++i)
            accents += "\xc3\xa9"; // é
        return "{\"t\":\"" + accents + (pad ? "x" : "") + "\"}\n" + limits(33);
    };
    QByteArray data = build(false);
    if (quint8(data[data.size() - 400000]) != 0xa9)
        data = build(true);
    ASSERT_EQ(quint8(data[data.size() - 400000]), 0xa9); // a continuation byte
    write("2026/03/14/long.jsonl", data, 10);
    make();
    scanNow();
    EXPECT_EQ(primaryPercent(), 33);
    EXPECT_EQ(service->codex()->plan, "Plus");
}

TEST_F(AIUsageServiceTest, HistoryOfThirtyDays)
{
    constexpr qint64 day = 86400;
    // Read whole: its first usage is 30 days back, outside the 30 slots, its second 29 days back.
    write("2026/02/12/a.jsonl", used(1000, 1000, 30 * day) + used(7, 1007, 29 * day), 30 * day);
    write("2026/02/10/old.jsonl", used(50000, 50000, 32 * day), 32 * day); // left out
    write("2026/03/14/b.JSONL", used(80000, 80000), 10);                 // not a log file
    write("2026/03/14/today.jsonl",
        used(10, 10, 2 * day) + used(20, 30) + used(20, 30) // the repeat adds nothing
            + used(5, 5) // a new session count after a drop
            + QByteArray(used(1000, 2000)).replace("\"rate_limits\"", "\"note\":\"\xff\",\"rate_limits\"") // not UTF-8
            + used(1, 6),
        10);
    AIUsageService& s = make();
    scanNow();
    ASSERT_EQ(s.codexDays().size(), 30);
    EXPECT_EQ(s.codexDays().first(), 7);
    EXPECT_EQ(s.codexDays()[27], 10);
    EXPECT_EQ(s.codexDays().last(), 20 + 5 + 1);
    qint64 sum = 0;
    for (qint64 t : s.codexDays())
        sum += t;
    EXPECT_EQ(sum, 7 + 10 + 26);
    EXPECT_EQ(s.codexDayCost(), QList<double>(30, 0.0));
}

// Logs no buffer should hold: the newest a 64 GB file that is all hole, another with a line
// longer than the bound between its events. The scan ends; the events around the long line
// count, and the snapshot comes from the newest file that has one.
TEST_F(AIUsageServiceTest, PassesOverHugeLogsAndLongLines)
{
    const QByteArray huge = R"({"timestamp":")" + stamp(60) + R"(","type":"response_item","payload":{"output":")"
        + QByteArray(qsizetype(LogTree::kMaxLineBytes), 'x') + "\"}}\n";
    write("2026/03/14/a.jsonl", turn("gpt-5") + used(100, 100) + huge + used(10, 110) + limits(40), 60);
    const QString sparse = write("2026/03/14/huge.jsonl", "", 10);
    ASSERT_TRUE(QFile::resize(sparse, 64LL << 30));
    touch(sparse, 10);
    make();
    service->refresh();
    ASSERT_TRUE(waitUntil([&] { return !service->loading(); }, 30000));
    EXPECT_TRUE(service->codexFound());
    EXPECT_EQ(service->codexDays().last(), 110);
    EXPECT_EQ(primaryPercent(), 40);
}

TEST_F(AIUsageServiceTest, SymbolicLinksAreNotFollowed)
{
    QTemporaryDir outside(testing::orvinta::homeDir() + "/codex-outside-XXXXXX");
    QDir().mkpath(outside.path() + "/d");
    QFile f(outside.path() + "/d/x.jsonl");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(used(40, 40) + limits(70));
    f.close();
    QDir().mkpath(home.path() + "/.codex/sessions");
    ASSERT_TRUE(QFile::link(outside.path() + "/d", home.path() + "/.codex/sessions/linked"));
    ASSERT_TRUE(QFile::link(outside.path() + "/d/x.jsonl", home.path() + "/.codex/sessions/x.jsonl"));
    make();
    scanNow();
    EXPECT_FALSE(service->codexFound());
    EXPECT_EQ(service->codex(), std::nullopt);
    EXPECT_EQ(service->codexDays().last(), 0);
}

// A price list that comes after the first scan starts a new one, which prices every file read
// without prices. A newer list does not re-price files already priced until they change.
TEST_F(AIUsageServiceTest, APriceListArrivingLaterRePrices)
{
    server.route("/prices.json", reply(200, kPrices, 300));
    const QString log = write("2026/03/14/a.jsonl", turn("gpt-5") + used(1000, 1000), 10);
    AIUsageService& s = make();
    scanNow();
    EXPECT_EQ(s.codexDays().last(), 1000);
    // Whether the list came during the first scan or after it, a scan with prices follows.
    ASSERT_TRUE(waitUntil([&] { return s.codexDayCost().last() > 0 && !s.loading(); }));
    EXPECT_DOUBLE_EQ(s.codexDayCost().last(), 1000 * 1e-6);
    EXPECT_EQ(s.codexDays().last(), 1000);

    // A list written meanwhile is not read again this run; a changed file is priced anew.
    QFile list(home.path() + "/data/model_prices.json");
    ASSERT_TRUE(list.open(QIODevice::WriteOnly | QIODevice::Truncate));
    list.write(R"({"gpt-5":{"input_cost_per_token":1,"output_cost_per_token":1}})");
    list.close();
    scanNow();
    EXPECT_DOUBLE_EQ(s.codexDayCost().last(), 1000 * 1e-6);
    QFile grow(log);
    ASSERT_TRUE(grow.open(QIODevice::Append));
    grow.write(used(10, 1010));
    grow.close();
    touch(log, 5);
    scanNow();
    EXPECT_EQ(s.codexDays().last(), 1010);
    EXPECT_DOUBLE_EQ(s.codexDayCost().last(), 1010 * 1e-6);
    EXPECT_EQ(server.requests().size(), 1);
}

} // namespace

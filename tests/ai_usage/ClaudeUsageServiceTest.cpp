#include "ClaudeLogFixture.h"
#include "ai_usage/ClaudeUsageService.h"
#include "platform/Defaults.h"
#include "platform/Platform.h"
#include "support/TestEnvironment.h"
#include "support/fakes/FakeClock.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <ctime>

using namespace ClaudeLogFixture;
using testing::orvinta::waitUntil;

namespace {

const QDateTime kNow(QDate(2026, 3, 14), QTime(10, 0), QTimeZone::utc());

class ClaudeUsageServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::Platform::install<platform::Clock>(clock);
        defaults = std::make_unique<platform::Defaults>(testing::orvinta::freshPath("claude"));
    }
    void TearDown() override
    {
        service.reset();
        platform::Platform::install<platform::Clock>(nullptr);
    }
    ClaudeUsageService& make()
    {
        service = std::make_unique<ClaudeUsageService>(*defaults, home.path());
        return *service;
    }
    void scanNow()
    {
        service->refresh();
        ASSERT_TRUE(waitUntil([&] { return !service->loading(); }));
    }
    QString logFile() const { return home.path() + "/.claude/projects/-home-u-src-app/a.jsonl"; }
    std::optional<ClaudeStats> cached() const
    {
        const auto data = defaults->dataValue("claude_stats_cache");
        return data ? ClaudeStats::fromJson(QJsonDocument::fromJson(*data).object()) : std::nullopt;
    }

    std::shared_ptr<testing::orvinta::FakeClock> clock = std::make_shared<testing::orvinta::FakeClock>(kNow);
    std::unique_ptr<platform::Defaults> defaults;
    std::unique_ptr<ClaudeUsageService> service;
    QTemporaryDir home { testing::orvinta::homeDir() + "/claude-home-XXXXXX" };
};

TEST_F(ClaudeUsageServiceTest, ShowsTheCacheUntilAScanWithoutLogsReplacesIt)
{
    ClaudeStats old;
    old.messagesToday = 7;
    defaults->setData("claude_stats_cache", QJsonDocument(old.toJson()).toJson());
    QDir(home.path()).mkpath(".claudeX/other");
    ClaudeUsageService& s = make();
    EXPECT_TRUE(s.hasData());
    EXPECT_TRUE(s.found());
    EXPECT_EQ(s.stats(), old);

    QSignalSpy changes(&s, &ClaudeUsageService::changed);
    s.refresh();
    EXPECT_TRUE(s.loading());
    s.refresh(); // ignored while a scan runs
    ASSERT_TRUE(waitUntil([&] { return !s.loading(); }));
    EXPECT_EQ(changes.count(), 2);
    EXPECT_FALSE(s.found());
    EXPECT_TRUE(s.hasData());
    EXPECT_EQ(s.stats(), ClaudeStats {});
    EXPECT_EQ(cached(), ClaudeStats {});
}

TEST_F(ClaudeUsageServiceTest, IgnoresACacheLackingARequiredKey)
{
    ClaudeStats old;
    old.messagesToday = 7;
    QJsonObject o = old.toJson();
    o.remove("streak");
    defaults->setData("claude_stats_cache", QJsonDocument(o).toJson());
    ClaudeUsageService& s = make();
    EXPECT_FALSE(s.hasData());
    EXPECT_EQ(s.stats(), ClaudeStats {});
}

TEST_F(ClaudeUsageServiceTest, PublishesAndCachesTheSummaryWithWindows)
{
    Line l;
    l.timestamp = "2026-03-14T09:00:00Z";
    write(logFile(), assistant(l));
    ClaudeUsageService& s = make();
    scanNow();
    EXPECT_TRUE(s.found());
    EXPECT_EQ(s.stats().messagesToday, 1);
    ASSERT_TRUE(s.stats().session);
    EXPECT_EQ(s.stats().session->start, QDateTime(QDate(2026, 3, 14), QTime(9, 0), QTimeZone::utc()));
    EXPECT_EQ(s.stats().session->end, QDateTime(QDate(2026, 3, 14), QTime(14, 0), QTimeZone::utc()));
    EXPECT_DOUBLE_EQ(s.stats().session->reference, s.stats().session->used);
    ASSERT_TRUE(s.stats().weekly);
    EXPECT_EQ(cached(), s.stats());

    // Past the five hours the session window has reset.
    clock->set(kNow.addSecs(5 * 3600));
    defaults->setDouble("claude_week_ref", 20);
    scanNow();
    EXPECT_FALSE(s.stats().session);
    ASSERT_TRUE(s.stats().weekly);
    EXPECT_EQ(s.stats().weekly->reference, 20);
}

TEST_F(ClaudeUsageServiceTest, TurnsAPendingWeeklyPercentageIntoAReference)
{
    // 200,000 output tokens at the sonnet row cost 3 dollars.
    Line l;
    l.input = 0;
    l.output = 200000;
    write(logFile(), assistant(l));
    const double anchor = double(kNow.addDays(-2).toSecsSinceEpoch());
    struct Case {
        double anchor;
        double pending;
        double weekRefBefore;
        std::optional<double> weekRefAfter;
        bool pendingStays;
    };
    const Case cases[] {
        { anchor, 50, 0, 6, false },
        // The anchored week began after the only use: the reference stays, the percentage goes.
        { double(kNow.addSecs(7 * 86400 - 1800).toSecsSinceEpoch()), 50, 9, 9, false },
        { 0, 50, 0, std::nullopt, true }, // without an anchor the percentage waits
    };
    for (const Case& c : cases) {
        defaults->remove("claude_week_ref");
        if (c.weekRefBefore > 0)
            defaults->setDouble("claude_week_ref", c.weekRefBefore);
        c.anchor > 0 ? defaults->setDouble("claude_week_anchor", c.anchor) : defaults->remove("claude_week_anchor");
        defaults->setDouble("claude_week_pct_pending", c.pending);
        make();
        scanNow();
        EXPECT_EQ(defaults->doubleValue("claude_week_ref"), c.weekRefAfter) << c.anchor;
        EXPECT_EQ(defaults->contains("claude_week_pct_pending"), c.pendingStays) << c.anchor;
        if (c.anchor == anchor) {
            ASSERT_TRUE(service->stats().weekly);
            EXPECT_DOUBLE_EQ(service->stats().weekly->used, 3);
            EXPECT_DOUBLE_EQ(service->stats().weekly->reference, 6);
            EXPECT_EQ(service->stats().weekly->start, kNow.addDays(-2));
        }
    }
}

TEST_F(ClaudeUsageServiceTest, CountsDaysInTheSystemTimeZone)
{
    const QByteArray before = qgetenv("TZ");
    qputenv("TZ", "Asia/Tokyo");
    tzset();
    Line l;
    l.timestamp = "2026-03-13T16:00:00Z"; // 01:00 on the 14th in Tokyo
    write(logFile(), assistant(l));
    make();
    scanNow();
    before.isNull() ? qunsetenv("TZ") : qputenv("TZ", before);
    tzset();
    EXPECT_EQ(service->stats().messagesToday, 1);
}

} // namespace

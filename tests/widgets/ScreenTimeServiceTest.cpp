/*
 * Calls ScreenTimeService::tick() by hand under a fake clock, idle time and front application, so
 * no test waits for a real timer. A counted tick credits 5 s to the front application under the
 * clock's date in Berlin, raises the revision and saves the store as JSON; a skipped one does none
 * of this. Stored data is seeded before make(), because the service reads it on creation.
 */
#include "platform/Defaults.h"
#include "platform/Platform.h"
#include "support/TestEnvironment.h"
#include "support/fakes/FakeClock.h"
#include "support/fakes/FakeIdleTime.h"
#include "support/fakes/FakeWorkspace.h"
#include "widgets/ScreenTimeService.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <limits>

using testing::orvinta::FakeClock;
using testing::orvinta::FakeIdleTime;
using testing::orvinta::FakeWorkspace;
using AppTimes = QList<ScreenTimeService::AppTime>;

namespace {

// Handed to the service explicitly, so the day borders do not depend on the time zone of the
// machine.
const QTimeZone kBerlin("Europe/Berlin");
const QString kKey = QStringLiteral("screentime_v1");

// Noon by default, which keeps a bare date well away from midnight.
QDateTime berlin(int y, int m, int d, int h = 12, int min = 0, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s), kBerlin);
}

// A stored form with one application on each day from first, for count days.
QByteArray days(const QDate& first, int count, double seconds = 60)
{
    // addDays() carries over month and year ends. The ISO form makes text order the same as date
    // order, which the trimming tests rely on.
    QJsonObject object;
    for (int i = 0; i < count; ++i)
        object.insert(first.addDays(i).toString(Qt::ISODate), QJsonObject { { "Files", seconds } });
    return QJsonDocument(object).toJson();
}

class ScreenTimeServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::Platform::install<platform::Clock>(clock);
        platform::Platform::install<platform::IdleTime>(idle);
        platform::Platform::install<platform::Workspace>(workspace);
        // With this application in front and the fake idle time's initial value, which counts as
        // active, a plain tick() is a counted sample.
        workspace->front = platform::RunningApp { "org.example.Editor", "Editor" };
        clock->set(berlin(2026, 3, 14));
    }
    void TearDown() override
    {
        platform::Platform::install<platform::Clock>(nullptr);
        platform::Platform::install<platform::IdleTime>(nullptr);
        platform::Platform::install<platform::Workspace>(nullptr);
    }

    std::unique_ptr<ScreenTimeService> make() { return std::make_unique<ScreenTimeService>(defaults, kBerlin); }
    void use(const QString& app, const QDateTime& when)
    {
        // No id is given, because times are kept under the name alone.
        workspace->front = platform::RunningApp { std::nullopt, app };
        clock->set(when);
    }
    // Reads what was really stored, not the service's memory. A missing key or bytes that do not
    // parse give an empty object.
    QJsonObject saved() const { return QJsonDocument::fromJson(defaults.dataValue(kKey).value_or("")).object(); }

    // The service saves into this object, so it must outlive the services, which are locals of the
    // tests.
    platform::Defaults defaults { testing::orvinta::freshPath("screentime") };
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<FakeIdleTime> idle = std::make_shared<FakeIdleTime>();
    std::shared_ptr<FakeWorkspace> workspace = std::make_shared<FakeWorkspace>();
};

} // namespace

TEST_F(ScreenTimeServiceTest, ASampleCountsOnlyWhileTheUserIsActive)
{
    struct Case {
        std::optional<double> idle;
        bool counts;
    };
    // The limit is 120 s, and exactly 120 already counts as idle. NaN needs care: every ordered
    // comparison with it is false, so a check that only skips on "idle >= 120" would let it
    // through.
    const Case cases[] = {
        { 0, true },
        { 119.9, true },
        { 120, false },
        { 600, false },
        { std::numeric_limits<double>::quiet_NaN(), false },
        { std::nullopt, false }, // no X display
    };
    for (const Case& c : cases) {
        auto service = make();
        QSignalSpy spy(service.get(), &ScreenTimeService::revisionChanged);
        // Set after the service exists, so the value has to be read at the tick.
        idle->seconds = c.idle;
        service->tick();
        EXPECT_EQ(service->revision(), c.counts ? 1 : 0) << c.idle.value_or(-1);
        EXPECT_EQ(spy.count(), c.counts ? 1 : 0);
        EXPECT_EQ(service->total(clock->now()), c.counts ? 5 : 0);
        // Each case makes a new service that loads what is stored. Without this the 5 s of one
        // case would show up in the total of the next.
        defaults.remove(kKey);
    }
}

TEST_F(ScreenTimeServiceTest, NoApplicationInFrontSkipsTheSample)
{
    // Nothing in front, an application with an id but no name, and one with an empty name. The id
    // does not fill in for a missing name.
    const std::optional<platform::RunningApp> fronts[] = {
        std::nullopt,
        platform::RunningApp { "org.example.Nameless", std::nullopt },
        platform::RunningApp { std::nullopt, QString() },
    };
    auto service = make();
    for (const auto& front : fronts) {
        workspace->front = front;
        service->tick();
    }
    EXPECT_EQ(service->revision(), 0);
    EXPECT_TRUE(service->store().isEmpty());
    // A skipped sample does not save either, so not even an empty object is written.
    EXPECT_FALSE(defaults.contains(kKey));
}

TEST_F(ScreenTimeServiceTest, CreditsFiveSecondsAndSavesAfterEachSample)
{
    auto service = make();
    service->tick();
    clock->advance(60'000); // a late timer still credits 5 s
    service->tick();
    use("Terminal", clock->now());
    service->tick();
    EXPECT_EQ(service->revision(), 3);
    // Two ticks of 5 s make 10 for Editor, one makes 5 for Terminal; the longest time comes first.
    EXPECT_EQ(service->apps(clock->now()), (AppTimes { { "Editor", 10 }, { "Terminal", 5 } }));
    EXPECT_EQ(service->total(clock->now()), 15);
    // Whole seconds are stored as JSON integers.
    EXPECT_EQ(defaults.dataValue(kKey).value_or(""), R"({"2026-03-14":{"Editor":10,"Terminal":5}})");

    // Made while the first service is still alive, so the data must have been saved by the ticks
    // and not on destruction.
    ScreenTimeService reloaded(defaults, kBerlin);
    EXPECT_EQ(reloaded.store(), service->store());
    // The revision counts the samples of one instance and is not stored.
    EXPECT_EQ(reloaded.revision(), 0);
}

TEST_F(ScreenTimeServiceTest, DaysChangeAtLocalMidnight)
{
    auto service = make();
    // The two samples are 5 s apart on either side of midnight, and each goes to the date at its
    // own moment.
    use("Editor", berlin(2026, 3, 14, 23, 59, 58));
    service->tick();
    use("Editor", berlin(2026, 3, 15, 0, 0, 3));
    service->tick();
    EXPECT_EQ(service->store().keys(), (QStringList { "2026-03-14", "2026-03-15" }));
    // 23:30 UTC is already the next day in Berlin.
    use("Editor", QDateTime(QDate(2026, 3, 15), QTime(23, 30), QTimeZone::utc()));
    // Berlin is one hour ahead of UTC in mid-March, so this sample falls at 00:30 on the 16th.
    service->tick();
    EXPECT_TRUE(service->store().contains("2026-03-16"));
}

TEST_F(ScreenTimeServiceTest, KeepsThirtyDaysDroppingTheSmallestKeys)
{
    // 2025-12-31 … 2026-01-29: the year's change must not confuse the order.
    defaults.setData(kKey, days(QDate(2025, 12, 31), 30));
    auto service = make();
    use("Editor", berlin(2026, 1, 30));
    // The new day is the 31st key, so one has to go. As text "2025-12-31" is the smallest, and it
    // is also the oldest.
    service->tick();
    ASSERT_EQ(service->store().size(), 30);
    EXPECT_FALSE(service->store().contains("2025-12-31"));
    EXPECT_TRUE(service->store().contains("2026-01-01"));
    EXPECT_EQ(saved().size(), 30);
}

TEST_F(ScreenTimeServiceTest, AnOverfullStoreIsTrimmedAtTheFirstCountedSample)
{
    defaults.setData(kKey, days(QDate(2026, 1, 1), 40));
    auto service = make();
    EXPECT_EQ(service->store().size(), 40);
    // Above the idle limit, so this tick is skipped.
    idle->seconds = 300;
    service->tick();
    EXPECT_EQ(service->store().size(), 40) << "a skipped sample trims nothing";
    idle->seconds = 1;
    use("Editor", berlin(2026, 3, 14));
    service->tick();
    ASSERT_EQ(service->store().size(), 30);
    // The 40 days run from January 1 to February 9. March 14 makes 41, so the 11 smallest go and
    // January 12 is first. The limit is on the number of stored days, not their age: by age
    // January would be gone altogether.
    EXPECT_EQ(service->store().firstKey(), "2026-01-12");
    EXPECT_EQ(service->store().lastKey(), "2026-03-14");
}

TEST_F(ScreenTimeServiceTest, StoredDataThatDoesNotDecodeIsKeptUntilTheNextSave)
{
    // One value of the wrong type is enough to refuse the whole store.
    const QByteArray bad[] = {
        "not json",
        R"({"2026-03-14":{"Editor":"ten"}})",
        R"({"2026-03-14":[1,2]})",
        R"([1,2,3])",
    };
    for (const QByteArray& data : bad) {
        defaults.setData(kKey, data);
        auto service = make();
        EXPECT_TRUE(service->store().isEmpty()) << data.constData();
        EXPECT_EQ(defaults.dataValue(kKey), data) << "loading leaves the bytes alone";
        service->tick();
        // The first counted sample replaces the unreadable bytes, so only its own 5 s are left.
        EXPECT_EQ(saved(), QJsonObject({ { "2026-03-14", QJsonObject { { "Editor", 5 } } } }));
    }
    // Fractions written elsewhere are read as they are.
    defaults.setData(kKey, R"({"2026-03-14":{"Editor":12.5}})");
    EXPECT_EQ(make()->total(clock->now()), 12.5);
}

TEST_F(ScreenTimeServiceTest, WeekAndWeekApps)
{
    defaults.setData(kKey, R"({
        "2026-03-07": {"Editor": 1000, "Old": 9999},
        "2026-03-08": {"Editor": 100, "Mail": 40},
        "2026-03-11": {"Editor": 10},
        "2026-03-14": {"Editor": 1, "Mail": 2, "Chat": 3}
    })");
    auto service = make();
    const auto week = service->week();
    ASSERT_EQ(week.size(), 7);
    QList<double> totals;
    for (const auto& day : week)
        totals << day.second;
    // Seven days ending today, oldest first, with 0 for days that have no data: 100 + 40 = 140 on
    // the 8th and 1 + 2 + 3 = 6 on the 14th.
    EXPECT_EQ(totals, (QList<double> { 140, 0, 0, 10, 0, 0, 6 }));
    EXPECT_EQ(week.first().first.date(), QDate(2026, 3, 8));
    EXPECT_EQ(week.last().first.date(), QDate(2026, 3, 14));
    EXPECT_EQ(week.last().first.time(), QTime(12, 0)) << "same clock time as now";
    // Used on three of the days: listed once with the sum; the 7th of March is too old.
    EXPECT_EQ(service->weekApps(), (AppTimes { { "Editor", 111 }, { "Mail", 42 }, { "Chat", 3 } }));
    EXPECT_TRUE(service->apps(berlin(2026, 3, 12)).isEmpty());
    EXPECT_EQ(service->total(berlin(2026, 3, 12)), 0);
}

TEST_F(ScreenTimeServiceTest, StartSchedulesOneTimerAndTakesNoSample)
{
    auto service = make();
    service->start();
    service->start();
    EXPECT_TRUE(service->isRunning());
    // No event loop runs here, so the timer cannot fire; 0 shows that start() itself takes no
    // sample.
    EXPECT_EQ(service->revision(), 0);
}

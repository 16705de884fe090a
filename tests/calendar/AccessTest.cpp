#include "calendar/CalendarAccess.h"
#include "calendar/CalendarTestSupport.h"
#include "calendar/RemindersAccess.h"
#include "panel/LiveActivityCenter.h"
#include "platform/Background.h"
#include "platform/Platform.h"
#include "support/Deadline.h"
#include "support/TestEnvironment.h"
#include "support/fakes/FakeClock.h"
#include "support/fakes/FakeEventStore.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <condition_variable>
#include <gmock/gmock.h>
#include <mutex>

using calendar_test::at;
using calendar_test::calendar;
using platform::EventStore;
using testing::orvinta::FakeClock;
using testing::orvinta::FakeEventStore;
using testing::orvinta::waitUntil;
using Status = EventStore::AuthorizationStatus;
using State = CalendarAccess::State;

namespace {

// Sets ORVINTA_DEMO_CALENDAR (to an empty value) for one test.
struct DemoMode {
    DemoMode() { qputenv("ORVINTA_DEMO_CALENDAR", QByteArray()); }
    ~DemoMode() { qunsetenv("ORVINTA_DEMO_CALENDAR"); }
};

// Holds a store's call on a worker until the test lets it through.
struct Gate {
    void waitUntilOpen()
    {
        std::unique_lock lock(gateMutex);
        opened.wait(lock, [&] { return open; });
    }
    void letThrough()
    {
        std::lock_guard lock(gateMutex);
        open = true;
        opened.notify_all();
    }
    std::mutex gateMutex;
    std::condition_variable opened;
    bool open = false;
};

class AccessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qunsetenv("ORVINTA_DEMO_CALENDAR");
        clock->set(at(london, 2026, 3, 14, 9, 30));
        platform::Platform::install<platform::Clock>(clock);
    }
    // Saves and reads still running in the background use this test's store.
    void TearDown() override { platform::Background::waitForIdle(); }

    void grant()
    {
        store.setStatus(EventStore::EntityType::event, Status::fullAccess);
        store.setStatus(EventStore::EntityType::reminder, Status::fullAccess);
    }

    QStringList ids(const QList<ReminderItem>& items)
    {
        QStringList out;
        for (const auto& r : items)
            out << r.id;
        return out;
    }

    platform::Calendar london = calendar();
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    FakeEventStore store;
    CalendarAccess::CalendarSource source = [this] { return london; };
};

} // namespace

TEST_F(AccessTest, StatesFollowTheStoresStatusPerEntity)
{
    const std::pair<Status, State> table[] = {
        { Status::notDetermined, State::notDetermined },
        { Status::restricted, State::denied },
        { Status::denied, State::denied },
        { Status::fullAccess, State::authorized },
        { Status::writeOnly, State::denied },
    };
    CalendarAccess calendarAccess(store, source);
    RemindersAccess reminders(calendarAccess);
    QSignalSpy calendarChanges(&calendarAccess, &CalendarAccess::stateChanged);
    for (const auto& [status, state] : table) {
        store.setStatus(EventStore::EntityType::event, status);
        calendarAccess.refresh();
        EXPECT_EQ(calendarAccess.state(), state);
        // Reminders keep their own status.
        EXPECT_EQ(reminders.state(), State::notDetermined);
    }
    // Each change is told once: restricted → denied was no change.
    EXPECT_EQ(calendarChanges.size(), 3);
    store.setStatus(EventStore::EntityType::reminder, Status::fullAccess);
    reminders.refresh();
    EXPECT_EQ(reminders.state(), State::authorized);
}

TEST_F(AccessTest, DemoModeNeverTouchesTheStore)
{
    DemoMode demo;
    CalendarAccess calendarAccess(store, source);
    RemindersAccess reminders(calendarAccess);
    EXPECT_EQ(calendarAccess.state(), State::authorized);
    EXPECT_EQ(reminders.state(), State::authorized);

    const auto events = calendarAccess.events(at(london, 2031, 1, 1), at(london, 2031, 2, 1));
    ASSERT_EQ(events.size(), 5);
    EXPECT_EQ(events[0].title, "Design review");
    EXPECT_EQ(events[0].start, clock->now().addSecs(-600));
    EXPECT_EQ(events[1].start, at(london, 2026, 3, 14, 13));
    EXPECT_TRUE(events[2].allDay);
    EXPECT_EQ(calendarAccess.agendaEvents(400), events);

    reminders.load();
    EXPECT_EQ(ids(reminders.reminders()), QStringList({ "r1", "r2", "r3" }));
    reminders.add("  Water the plants\n");
    ASSERT_EQ(reminders.reminders().size(), 4);
    EXPECT_EQ(reminders.reminders().last().title, "Water the plants");
    EXPECT_FALSE(reminders.reminders().last().due);
    reminders.complete(reminders.reminders().first());
    EXPECT_EQ(reminders.reminders().size(), 3);
    EXPECT_EQ(store.calls, 0);
}

TEST_F(AccessTest, AgendaIdsAreTheEventsAndRangeIdsAreEachOccurrences)
{
    grant();
    const QDateTime first(QDate(2026, 3, 14), QTime(10, 0), QTimeZone::utc());
    store.eventList = {
        { QString("weekly"), QString("Sync"), first.addDays(7), first.addDays(7).addSecs(1800), false },
        { QString("weekly"), QString("Sync"), first, first.addSecs(1800), false },
        { std::nullopt, QString("Loose"), first.addMSecs(500), first.addSecs(60), false },
        { std::nullopt, std::nullopt, first, first, false },
    };
    CalendarAccess access(store, source);
    const QString s = CalendarAccess::startSecondsText(first);
    EXPECT_EQ(s, "1773482400.0");
    EXPECT_EQ(CalendarAccess::startSecondsText(first.addMSecs(500)), "1773482400.5");

    QStringList agenda;
    for (const auto& e : access.agendaEvents(14))
        agenda << e.id + "|" + e.title;
    // Sorted by start, ties in the store's order.
    EXPECT_EQ(agenda, QStringList({ "weekly|Sync", s + "|Untitled", "Loose1773482400.5|Loose", "weekly|Sync" }));

    QStringList range;
    for (const auto& e : access.events(first, first.addDays(14)))
        range << e.id;
    EXPECT_EQ(range, QStringList({ "weekly" + CalendarAccess::startSecondsText(first.addDays(7)), "weekly" + s, "Loose1773482400.5", s }));
}

TEST_F(AccessTest, UpcomingEventsEndWholeCalendarDaysAhead)
{
    grant();
    // The night of 28 to 29 March loses an hour in London.
    clock->set(at(london, 2026, 3, 28, 12));
    CalendarAccess access(store, source);
    access.agendaEvents(1);
    ASSERT_EQ(store.ranges.size(), 1u);
    EXPECT_EQ(store.ranges[0].first, clock->now());
    EXPECT_EQ(store.ranges[0].second, at(london, 2026, 3, 29, 12));
}

TEST_F(AccessTest, WithoutAccessReadsAreEmptyAndNothingIsWritten)
{
    store.setStatus(EventStore::EntityType::event, Status::denied);
    store.eventList = { { QString("x"), QString("X"), clock->now(), clock->now().addSecs(60), false } };
    CalendarAccess calendarAccess(store, source);
    RemindersAccess reminders(calendarAccess);
    EXPECT_TRUE(calendarAccess.agendaEvents(1).isEmpty());
    EXPECT_TRUE(calendarAccess.events(clock->now(), clock->now().addDays(1)).isEmpty());
    EXPECT_TRUE(store.ranges.empty());
    QSignalSpy published(&reminders, &RemindersAccess::remindersChanged);
    reminders.load();
    EXPECT_EQ(published.size(), 1);
    EXPECT_TRUE(reminders.reminders().isEmpty());
    reminders.add("Buy milk");
    EXPECT_TRUE(store.added.empty());
}

TEST_F(AccessTest, LoadPublishesTheSortedRemindersOnTheMainThread)
{
    grant();
    const QTimeZone tokyo("Asia/Tokyo");
    store.reminderList = QList<EventStore::Reminder> {
        { "undated", std::nullopt, std::nullopt, {} },
        { "day", "Pay rent", EventStore::DueComponents { QDate(2026, 3, 20), std::nullopt, std::nullopt }, {} },
        { "floating", "Call", EventStore::DueComponents { QDate(2026, 3, 16), QTime(9, 5), std::nullopt }, {} },
        { "zoned", "Meet", EventStore::DueComponents { QDate(2026, 3, 16), QTime(9, 0), tokyo }, {} },
        { "broken", "Odd", EventStore::DueComponents { QDate(), QTime(9, 0), std::nullopt }, {} },
    };
    store.holdFetches = true;
    CalendarAccess calendarAccess(store, source);
    RemindersAccess reminders(calendarAccess);
    reminders.load();
    EXPECT_TRUE(reminders.reminders().isEmpty());
    store.release();
    ASSERT_TRUE(waitUntil([&] { return reminders.reminders().size() == 5; }));
    const auto& list = reminders.reminders();
    EXPECT_EQ(ids(list), QStringList({ "zoned", "floating", "day", "undated", "broken" }));
    EXPECT_EQ(list[0].due, QDateTime(QDate(2026, 3, 16), QTime(9, 0), tokyo));
    EXPECT_EQ(list[1].due, at(london, 2026, 3, 16, 9, 5));
    EXPECT_EQ(list[2].due, at(london, 2026, 3, 20));
    EXPECT_EQ(list[3].title, "Untitled");
    EXPECT_FALSE(list[4].due);

    // A fetch that delivers no list counts as an empty one.
    store.reminderList.reset();
    reminders.load();
    ASSERT_TRUE(waitUntil([&] { return reminders.reminders().isEmpty(); }));
}

// A due time that a change of clocks skips is read with the offset from before the change, one
// it repeats is its first instant: for a user in New York and in Berlin, floating or in a zone.
TEST_F(AccessTest, DueTimesAtAChangeOfClocksAreReadAsCalendarFilesMeanThem)
{
    struct Case {
        const char* user;
        const char* zone; // none: floating, on the user's clock
        QDate date;
        QTime time;
        QDateTime expected;
    };
    const Case cases[] = {
        { "America/New_York", nullptr, QDate(2026, 3, 8), QTime(2, 30), QDateTime(QDate(2026, 3, 8), QTime(7, 30), Qt::UTC) },
        { "America/New_York", nullptr, QDate(2026, 11, 1), QTime(1, 30), QDateTime(QDate(2026, 11, 1), QTime(5, 30), Qt::UTC) },
        { "America/New_York", "Europe/Berlin", QDate(2026, 3, 29), QTime(2, 30),
            QDateTime(QDate(2026, 3, 29), QTime(1, 30), Qt::UTC) },
        { "Europe/Berlin", nullptr, QDate(2026, 3, 29), QTime(2, 30), QDateTime(QDate(2026, 3, 29), QTime(1, 30), Qt::UTC) },
        { "Europe/Berlin", nullptr, QDate(2026, 10, 25), QTime(2, 30), QDateTime(QDate(2026, 10, 25), QTime(0, 30), Qt::UTC) },
        { "Europe/Berlin", "America/New_York", QDate(2026, 3, 8), QTime(2, 30),
            QDateTime(QDate(2026, 3, 8), QTime(7, 30), Qt::UTC) },
        { "Europe/Berlin", nullptr, QDate(2026, 7, 1), QTime(9, 0), QDateTime(QDate(2026, 7, 1), QTime(7, 0), Qt::UTC) },
    };
    grant();
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1, %2 %3 in %4")
                         .arg(c.user, c.date.toString(Qt::ISODate), c.time.toString(), c.zone ? c.zone : "floating")
                         .toStdString());
        const platform::Calendar user = calendar(c.user);
        store.reminderList = QList<EventStore::Reminder> {
            { "due", "Call", EventStore::DueComponents { c.date, c.time, c.zone ? std::optional(QTimeZone(c.zone)) : std::nullopt },
                {} },
        };
        CalendarAccess calendarAccess(store, [user] { return user; });
        RemindersAccess reminders(calendarAccess);
        reminders.load();
        ASSERT_TRUE(waitUntil([&] { return reminders.reminders().size() == 1; }));
        ASSERT_TRUE(reminders.reminders().first().due);
        EXPECT_EQ(reminders.reminders().first().due->toUTC(), c.expected);
    }
}

TEST_F(AccessTest, CompletingRemovesEveryEntryAndSavesOnlyWhatTheLastLoadBrought)
{
    grant();
    store.reminderList = QList<EventStore::Reminder> {
        { "twice", "A", std::nullopt, {} },
        { "other", "B", std::nullopt, {} },
        { "twice", "A again", std::nullopt, {} },
    };
    CalendarAccess calendarAccess(store, source);
    RemindersAccess reminders(calendarAccess);
    reminders.load();
    ASSERT_TRUE(waitUntil([&] { return reminders.reminders().size() == 3; }));
    store.failSaves = true;
    reminders.complete(reminders.reminders().first());
    EXPECT_EQ(ids(reminders.reminders()), QStringList({ "other" }));
    platform::Background::waitForIdle();
    EXPECT_EQ(store.completedIds, std::vector<QString>({ "twice" }));
    // Not from a load: taken off the list, nothing saved.
    reminders.complete({ "unknown", "U", std::nullopt });
    platform::Background::waitForIdle();
    EXPECT_EQ(store.completedIds.size(), 1u);
}

TEST_F(AccessTest, AddingSavesTheTrimmedTitleThenLoads)
{
    grant();
    CalendarAccess calendarAccess(store, source);
    RemindersAccess reminders(calendarAccess);
    reminders.add(" \t \n");
    reminders.add("  Book flights \n");
    ASSERT_TRUE(waitUntil([&] { return reminders.reminders().size() == 1; }));
    ASSERT_EQ(store.added.size(), 1u);
    EXPECT_EQ(store.added[0], std::make_pair(QString("Book flights"), QString("reminders")));
    EXPECT_EQ(reminders.reminders()[0].title, "Book flights");

    // Without a default list nothing is saved, and nothing is loaded again.
    store.defaultList.reset();
    const int calls = store.calls;
    reminders.add("Elsewhere");
    platform::Background::waitForIdle();
    QCoreApplication::processEvents();
    EXPECT_EQ(store.added.size(), 1u);
    EXPECT_EQ(store.calls, calls + 1);
}

// Choosing the list for a new reminder may read the whole calendar: the main thread goes on
// meanwhile, and the reminder shows once the list is known and the save done.
TEST_F(AccessTest, AddingLeavesTheMainThreadFree)
{
    struct SlowListStore : FakeEventStore, Gate {
        std::optional<QString> defaultReminderList() override
        {
            waitUntilOpen();
            return FakeEventStore::defaultReminderList();
        }
    } slow;
    slow.setStatus(EventStore::EntityType::event, Status::fullAccess);
    slow.setStatus(EventStore::EntityType::reminder, Status::fullAccess);
    CalendarAccess calendarAccess(slow, source);
    RemindersAccess reminders(calendarAccess);
    // Should add() wait for the list, only this lets it (and the test) go on.
    testing::orvinta::Watchdog watchdog([&] { slow.letThrough(); }, 30000);
    reminders.add("Book flights");
    EXPECT_FALSE(watchdog.disarm());
    EXPECT_TRUE(reminders.reminders().isEmpty());
    slow.letThrough();
    ASSERT_TRUE(waitUntil([&] { return reminders.reminders().size() == 1; }));
    EXPECT_EQ(reminders.reminders()[0].title, "Book flights");
}

TEST_F(AccessTest, RequestsHoldThePanelOpenAndFollowTheAnswer)
{
    CalendarAccess calendarAccess(store, source);
    RemindersAccess reminders(calendarAccess);
    store.reminderList = QList<EventStore::Reminder> { { "r", "Reply", std::nullopt, {} } };
    auto& center = LiveActivityCenter::shared();

    calendarAccess.request();
    EXPECT_TRUE(center.heldOpen());
    ASSERT_TRUE(waitUntil([&] { return calendarAccess.state() == State::authorized; }));
    EXPECT_FALSE(center.heldOpen());

    store.answer = Status::denied;
    reminders.request();
    ASSERT_TRUE(waitUntil([&] { return !center.heldOpen(); }));
    EXPECT_EQ(reminders.state(), State::denied);
    // Asking again after a refusal, then allowing, loads the list.
    store.answer = Status::fullAccess;
    reminders.openPrivacySettings();
    ASSERT_TRUE(waitUntil([&] { return reminders.reminders().size() == 1; }));
    EXPECT_EQ(reminders.state(), State::authorized);
    EXPECT_EQ(store.asksAgain, 1);
}

// Ticking a reminder off leaves the main thread free while its file is read and saved, and a
// load asked for meanwhile waits for the save: it never brings the reminder back.
TEST_F(AccessTest, CompletingSavesInTheBackgroundBeforeTheNextFetch)
{
    struct SlowSaveStore : FakeEventStore, Gate {
        bool completeReminder(const Reminder& reminder) override
        {
            waitUntilOpen();
            std::lock_guard lock(mutex);
            reminderList->removeIf([&](const Reminder& r) { return r.identifier == reminder.identifier; });
            completedIds.push_back(reminder.identifier);
            return true;
        }
    } slow;
    slow.setStatus(EventStore::EntityType::event, Status::fullAccess);
    slow.setStatus(EventStore::EntityType::reminder, Status::fullAccess);
    slow.reminderList = QList<EventStore::Reminder> { { "a", "A", std::nullopt, {} }, { "b", "B", std::nullopt, {} } };
    CalendarAccess calendarAccess(slow, source);
    RemindersAccess reminders(calendarAccess);
    reminders.load();
    ASSERT_TRUE(waitUntil([&] { return reminders.reminders().size() == 2; }));
    QStringList published;
    QObject::connect(&reminders, &RemindersAccess::remindersChanged, [&] { published << ids(reminders.reminders()).join(","); });

    // Should complete() wait for the save, only this lets it (and the test) go on.
    testing::orvinta::Watchdog watchdog([&] { slow.letThrough(); }, 30000);
    reminders.complete(reminders.reminders().first());
    EXPECT_FALSE(watchdog.disarm());
    EXPECT_EQ(ids(reminders.reminders()), QStringList({ "b" }));
    reminders.load();
    slow.letThrough();
    ASSERT_TRUE(waitUntil([&] { return published.size() == 2; }));
    platform::Background::waitForIdle();
    QCoreApplication::processEvents();
    EXPECT_EQ(published.join(" | ").toStdString(), "b | b");
    EXPECT_EQ(slow.completedIds, std::vector<QString>({ "a" }));
}

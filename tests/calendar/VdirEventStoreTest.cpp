#include "calendar/CalendarAccess.h"
#include "calendar/CalendarTestSupport.h"
#include "calendar/FileOpens.h"
#include "platform/Defaults.h"
#include "platform/Paths.h"
#include "platform/SaveProblems.h"
#include "platform/linux/IcalItems.h"
#include "platform/linux/IcalNesting.h"
#include "platform/linux/VdirEventStore.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <atomic>
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <thread>

using platform::EventStore;
using platform::VdirEventStore;
using testing::orvinta::waitUntil;

namespace {

const QTimeZone kLondon("Europe/London");

// Two calendars as a sync tool leaves them, and one reminders list.
const std::pair<const char*, const char*> kFixture[] = {
    { "work/displayname", "Work" },
    { "work/color", "#ff3b30" },
    { "work/weekly.ics",
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n"
        "BEGIN:VEVENT\r\nUID:weekly-1\r\nSUMMARY:Sync\r\n"
        "DTSTART;TZID=Europe/London:20260302T100000\r\nDTEND;TZID=Europe/London:20260302T103000\r\n"
        "RRULE:FREQ=WEEKLY;BYDAY=MO\r\nEXDATE;TZID=Europe/London:20260316T100000\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:weekly-1\r\nSUMMARY:Sync (moved)\r\n"
        "RECURRENCE-ID;TZID=Europe/London:20260323T100000\r\n"
        "DTSTART;TZID=Europe/London:20260323T140000\r\nDTEND;TZID=Europe/London:20260323T143000\r\nEND:VEVENT\r\n"
        "END:VCALENDAR\r\n" },
    { "work/allday.ics",
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:holiday\r\nSUMMARY:Holiday\r\n"
        "DTSTART;VALUE=DATE:20260310\r\nDTEND;VALUE=DATE:20260311\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n" },
    { "home/displayname", "Home" },
    { "home/color", "#0a84ff" },
    { "home/floating.ics",
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:floating\r\n"
        "DTSTART:20260312T080000\r\nDTEND:20260312T090000\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n" },
    { "home/utc.ics",
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nSUMMARY:No uid\r\n"
        "DTSTART:20260311T120000Z\r\nDURATION:PT45M\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n" },
    { "home/broken.ics", "this is not a calendar\n\x01\x02" },
    { "home/nostart.ics",
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:nostart\r\nSUMMARY:Nowhere\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n" },
    { "home/endless.ics",
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:endless\r\nSUMMARY:Tick\r\n"
        "DTSTART:20200101T000000Z\r\nRRULE:FREQ=SECONDLY\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n" },
    { "reminders/todo-day.ics",
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTODO\r\nUID:todo-day\r\nSUMMARY:Pay rent\r\n"
        "DUE;VALUE=DATE:20260320\r\nX-OTHER-APP-FLAG:keep me\r\nPRIORITY:1\r\nEND:VTODO\r\nEND:VCALENDAR\r\n" },
    { "reminders/todo-utc.ics",
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTODO\r\nUID:todo-utc\r\nSUMMARY:Call\r\n"
        "DUE:20260316T090000Z\r\nEND:VTODO\r\nEND:VCALENDAR\r\n" },
    { "reminders/todo-zoned.ics",
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTODO\r\nUID:todo-zoned\r\n"
        "DUE;TZID=Asia/Tokyo:20260316T183000\r\nEND:VTODO\r\nEND:VCALENDAR\r\n" },
    { "reminders/todo-done.ics",
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTODO\r\nUID:todo-done\r\nSUMMARY:Done\r\nSTATUS:COMPLETED\r\n"
        "END:VTODO\r\nEND:VCALENDAR\r\n" },
};

class VdirEventStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const auto& [name, text] : kFixture)
            write(name, text);
        defaults.setString("calendar_root", root.path());
        defaults.setBool("calendar_events_access", true);
        defaults.setBool("calendar_reminders_access", true);
    }

    void write(const QString& name, const QByteArray& text)
    {
        const QString path = root.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

    struct OffThread {
        std::atomic<bool> done = false;
        QList<EventStore::Event> events;
        std::optional<QList<EventStore::Reminder>> reminders;
    };

    // Reads the events of [march, april) and the reminders on a thread of its own, so that a read
    // that never ends fails the test rather than hang it.
    std::shared_ptr<OffThread> readOffThread(std::shared_ptr<VdirEventStore> store)
    {
        auto result = std::make_shared<OffThread>();
        std::thread([store, result, from = march, to = april] {
            result->events = store->events(from, to);
            result->reminders = store->incompleteReminders();
            result->done = true;
        }).detach();
        return result;
    }

    QByteArray read(const QString& name)
    {
        QFile f(root.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    std::unique_ptr<VdirEventStore> makeStore() { return std::make_unique<VdirEventStore>(defaults, ask); }

    QList<EventStore::Event> eventsOf(VdirEventStore& store, const QString& id, const QDateTime& from, const QDateTime& to)
    {
        QList<EventStore::Event> out;
        for (const auto& e : store.events(from, to))
            if (e.identifier.value_or(QString()) == id)
                out << e;
        std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
        return out;
    }

    std::optional<QList<EventStore::Reminder>> fetch(VdirEventStore& store)
    {
        std::optional<QList<EventStore::Reminder>> result;
        std::atomic<bool> done = false;
        store.fetchIncompleteReminders([&](std::optional<QList<EventStore::Reminder>> r) {
            result = std::move(r);
            done = true;
        });
        EXPECT_TRUE(waitUntil([&] { return done.load(); }));
        return result;
    }

    QTemporaryDir root;
    platform::Defaults defaults { root.filePath("settings.json") };
    int asked = 0;
    bool answer = true;
    VdirEventStore::Ask ask = [this](EventStore::EntityType, std::function<void(bool)> reply) {
        ++asked;
        reply(answer);
    };
    const QDateTime march = QDateTime(QDate(2026, 3, 1), QTime(0, 0), kLondon);
    const QDateTime april = QDateTime(QDate(2026, 4, 8), QTime(0, 0), kLondon);
};

QDateTime london(int month, int day, int h, int m = 0)
{
    return QDateTime(QDate(2026, month, day), QTime(h, m), kLondon);
}

// The notices about files so far whose place begins with the file's name.
QStringList noticesAbout(const QSignalSpy& notices, const QString& file)
{
    QStringList out;
    for (const QList<QVariant>& notice : notices)
        if (notice.value(1).toString().startsWith(file + ":"))
            out << notice.value(0).toString() + " / " + notice.value(1).toString();
    return out;
}

int modeOf(const QString& path)
{
    struct stat st;
    return lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// count weekly events, each from a Monday in January 2026 at its own minute.
QByteArray weeklyEvents(int first, int count)
{
    QByteArray text;
    for (int i = first; i < first + count; ++i) {
        const QByteArray time = QByteArray::number(8 + i % 10).rightJustified(2, '0') + QByteArray::number(i % 60).rightJustified(2, '0');
        text += "BEGIN:VEVENT\r\nUID:series-" + QByteArray::number(i) + "\r\nSUMMARY:Series " + QByteArray::number(i)
            + "\r\nDTSTART;TZID=Europe/London:20260105T" + time + "00\r\nDTEND;TZID=Europe/London:20260105T" + time
            + "30\r\nRRULE:FREQ=WEEKLY\r\nEND:VEVENT\r\n";
    }
    return text;
}

QByteArray calendarOf(const QByteArray& events)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" + events + "END:VCALENDAR\r\n";
}

} // namespace

TEST_F(VdirEventStoreTest, ExpandsAWeeklyRuleWithItsExceptionAndMovedOccurrence)
{
    auto store = makeStore();
    const auto sync = eventsOf(*store, "weekly-1", march, april);
    QList<QDateTime> starts;
    QStringList titles;
    for (const auto& e : sync) {
        starts << e.start;
        titles << e.title.value_or("");
        EXPECT_EQ(e.start.secsTo(e.end), 1800);
    }
    // The 16th is excluded, the 23rd moved to 14:00; from the 30th London is on summer time.
    EXPECT_EQ(starts, QList<QDateTime>({ london(3, 2, 10), london(3, 9, 10), london(3, 23, 14), london(3, 30, 10), london(4, 6, 10) }));
    EXPECT_EQ(titles, QStringList({ "Sync", "Sync", "Sync (moved)", "Sync", "Sync" }));
    EXPECT_EQ(london(3, 30, 10).toUTC().time(), QTime(9, 0));
    // A window well after the rule began still finds its occurrences.
    const auto later = eventsOf(*store, "weekly-1", QDateTime(QDate(2031, 6, 1), QTime(0, 0), kLondon),
        QDateTime(QDate(2031, 6, 15), QTime(0, 0), kLondon));
    ASSERT_EQ(later.size(), 2);
    EXPECT_EQ(later[0].start, QDateTime(QDate(2031, 6, 2), QTime(10, 0), kLondon));
}

// The store keeps a repeating event's rules and exceptions, not the file's tree (whose VTIMEZONE
// libical's times point into).
TEST_F(VdirEventStoreTest, ExpandsRulesDatesAndExceptionsKeptWithoutTheFilesTree)
{
    write("work/office.ics",
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n"
        "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nBEGIN:STANDARD\r\nDTSTART:19701025T030000\r\n"
        "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\n"
        "BEGIN:DAYLIGHT\r\nDTSTART:19700329T020000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
        "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n"
        "BEGIN:VEVENT\r\nUID:office\r\nSUMMARY:Stand-up\r\n"
        "DTSTART;TZID=Europe/Berlin:20260302T100000\r\nDTEND;TZID=Europe/Berlin:20260302T101500\r\n"
        "RRULE:FREQ=DAILY;COUNT=3\r\nRDATE;TZID=Europe/Berlin:20260310T100000\r\n"
        "EXDATE;TZID=Europe/Berlin:20260303T100000\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    auto store = makeStore();
    for (int read = 0; read < 2; ++read) {
        QList<QDateTime> starts;
        for (const auto& e : eventsOf(*store, "office", march, april.addDays(read))) {
            starts << e.start.toUTC();
            EXPECT_EQ(e.start.secsTo(e.end), 15 * 60);
            EXPECT_EQ(e.title, "Stand-up");
        }
        const auto utc = [](int day) { return QDateTime(QDate(2026, 3, day), QTime(9, 0), QTimeZone::utc()); };
        EXPECT_EQ(starts, QList<QDateTime>({ utc(2), utc(4), utc(10) }));
    }
}

TEST_F(VdirEventStoreTest, ReadsAllDayFloatingAndUntitledEventsAndSkipsWhatItCannotRead)
{
    auto store = makeStore();
    const auto holiday = eventsOf(*store, "holiday", march, april);
    ASSERT_EQ(holiday.size(), 1);
    EXPECT_TRUE(holiday[0].allDay);
    const QTimeZone local = QTimeZone::systemTimeZone();
    EXPECT_EQ(holiday[0].start, QDate(2026, 3, 10).startOfDay(local));
    EXPECT_EQ(holiday[0].end, QDate(2026, 3, 11).startOfDay(local));

    const auto floating = eventsOf(*store, "floating", march, april);
    ASSERT_EQ(floating.size(), 1);
    EXPECT_EQ(floating[0].start, QDateTime(QDate(2026, 3, 12), QTime(8, 0), local));
    EXPECT_FALSE(floating[0].title);

    // No UID: the file's name stands in; DURATION gives the end.
    const auto utc = eventsOf(*store, "utc", march, april);
    ASSERT_EQ(utc.size(), 1);
    EXPECT_EQ(utc[0].start, QDateTime(QDate(2026, 3, 11), QTime(12, 0), QTimeZone::utc()));
    EXPECT_EQ(utc[0].start.secsTo(utc[0].end), 45 * 60);

    // The broken file and the event without a start are skipped; nothing else is lost.
    EXPECT_TRUE(eventsOf(*store, "nostart", march, april).isEmpty());
    // A range that misses everything but the endless rule.
    EXPECT_TRUE(eventsOf(*store, "holiday", april, april.addDays(7)).isEmpty());
}

TEST_F(VdirEventStoreTest, AnEventThatRepeatsEverySecondIsCutShortAndSaidOnce)
{
    QSignalSpy notices(&platform::SaveProblems::shared(), &platform::SaveProblems::notice);
    auto store = makeStore();
    const auto all = store->events(march, march.addDays(42));
    const auto ticks = std::count_if(all.begin(), all.end(), [](const auto& e) { return e.identifier == QString("endless"); });
    EXPECT_EQ(ticks, platform::Ical::kMaxOccurrencesPerSeries);
    // Everything else is still there.
    EXPECT_EQ(eventsOf(*store, "weekly-1", march, march.addDays(42)).size(), 5);
    EXPECT_EQ(eventsOf(*store, "holiday", march, march.addDays(42)).size(), 1);
    // Another range cuts it short again, and says nothing more.
    store->events(march.addDays(7), march.addDays(14));
    ASSERT_TRUE(waitUntil([&] { return !noticesAbout(notices, "endless.ics").isEmpty(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(noticesAbout(notices, "endless.ics"),
        QStringList({ QString::fromUtf8("Calendar file read in part / endless.ics: “Tick” repeats too often") }));
}

// The rule below sends the calendar library's own iterator into a step that never returns: a
// read (and anything waiting for the store) would hang for good. Now it is one all-day event a
// day, found in a few steps, and the other events and reminders are all there.
TEST_F(VdirEventStoreTest, AHostileRuleCostsLittleAndHidesNothing)
{
    QFile::copy(testing::orvinta::sourceDir() + "/tests/calendar/fixtures/hostile-rule.ics", root.filePath("home/hostile.ics"));
    std::shared_ptr<VdirEventStore> store = makeStore();
    const auto result = readOffThread(store);
    ASSERT_TRUE(waitUntil([&] { return result->done.load(); }, 60000));
    const QTimeZone local = QTimeZone::systemTimeZone();
    QSet<QDate> days;
    for (const auto& e : result->events)
        if (e.identifier == QString("hostile")) {
            EXPECT_TRUE(e.allDay);
            days.insert(e.start.toTimeZone(local).date());
        }
    // Every day of the user's that meets the range.
    QSet<QDate> expected;
    for (QDate d = march.toTimeZone(local).date(); d.startOfDay(local) < april; d = d.addDays(1))
        expected.insert(d);
    EXPECT_EQ(days, expected);
    EXPECT_EQ(eventsOf(*store, "holiday", march, april).size(), 1);
    EXPECT_EQ(eventsOf(*store, "weekly-1", march, april).size(), 5);
    ASSERT_TRUE(result->reminders);
    EXPECT_EQ(result->reminders->size(), 3);
}

// A TZID is a name to look up, never a path: Qt and libical open a zone's file by its name, and
// one that leads to a pipe would block the read, and every other use of zones, for good. Such a
// time is read as floating. A zone the file defines costs little, however its rules are written.
TEST_F(VdirEventStoreTest, ZoneNamesFromFilesAreLookedUpNeverOpened)
{
    const QString pipe = root.filePath("tzpipe");
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QByteArray tzid = "../../../.." + QFile::encodeName(pipe);
    write("home/piped.ics",
        calendarOf("BEGIN:VEVENT\r\nUID:piped\r\nDTSTART;TZID=" + tzid + ":20260317T100000\r\nDURATION:PT1H\r\nEND:VEVENT\r\n"));
    write("reminders/piped-todo.ics",
        calendarOf("BEGIN:VTODO\r\nUID:piped-todo\r\nDUE;TZID=" + tzid + ":20260317T100000\r\nEND:VTODO\r\n"));
    write("home/hostile-zone.ics",
        calendarOf("BEGIN:VTIMEZONE\r\nTZID:Never\r\nBEGIN:STANDARD\r\nDTSTART:16010101T000000\r\nTZOFFSETFROM:+0100\r\n"
                   "TZOFFSETTO:+0200\r\nRRULE:FREQ=SECONDLY;BYSECOND=1,2,3;BYMINUTE=1;BYHOUR=1\r\nEND:STANDARD\r\n"
                   "END:VTIMEZONE\r\nBEGIN:VEVENT\r\nUID:never\r\nDTSTART;TZID=Never:20260318T100000\r\n"
                   "DURATION:PT1H\r\nEND:VEVENT\r\n"));
    std::shared_ptr<VdirEventStore> store = makeStore();
    const auto result = readOffThread(store);
    ASSERT_TRUE(waitUntil([&] { return result->done.load(); }, 30000));

    const QTimeZone local = QTimeZone::systemTimeZone();
    const auto piped = std::find_if(result->events.begin(), result->events.end(), [](const auto& e) { return e.identifier == QString("piped"); });
    ASSERT_NE(piped, result->events.end());
    EXPECT_EQ(piped->start, QDateTime(QDate(2026, 3, 17), QTime(10, 0), local));
    EXPECT_EQ(eventsOf(*store, "never", march, april).size(), 1);
    EXPECT_EQ(eventsOf(*store, "weekly-1", march, april).size(), 5);
    ASSERT_TRUE(result->reminders);
    const auto todo = std::find_if(result->reminders->begin(), result->reminders->end(),
        [](const auto& r) { return r.identifier == "piped-todo"; });
    ASSERT_NE(todo, result->reminders->end());
    ASSERT_TRUE(todo->due);
    EXPECT_EQ(todo->due->time, QTime(10, 0));
    EXPECT_FALSE(todo->due->zone);
    EXPECT_EQ(result->reminders->size(), 4);
}

TEST_F(VdirEventStoreTest, ACalendarFileTooLargeToReadIsSkippedAndSaidOnce)
{
    // An exported calendar of some 60,000 weekly events, just over the bound.
    QByteArray events;
    for (int first = 0; events.size() <= platform::VdirCalendar::kMaxFileBytes; first += 1000)
        events += weeklyEvents(first, 1000);
    write("export/all.ics", calendarOf(events));
    QSignalSpy notices(&platform::SaveProblems::shared(), &platform::SaveProblems::notice);
    auto store = makeStore();
    for (int read = 0; read < 2; ++read) {
        EXPECT_EQ(eventsOf(*store, "weekly-1", march, april).size(), 5);
        EXPECT_EQ(eventsOf(*store, "holiday", march, april).size(), 1);
        EXPECT_TRUE(eventsOf(*store, "series-0", march, april).isEmpty());
    }
    EXPECT_EQ(fetch(*store)->size(), 3);
    ASSERT_TRUE(waitUntil([&] { return !noticesAbout(notices, "all.ics").isEmpty(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(noticesAbout(notices, "all.ics"), QStringList({ "Calendar file skipped / all.ics: over 10 MB" }));

    // Cut down to size, it is read.
    write("export/all.ics", calendarOf(weeklyEvents(0, 2)));
    EXPECT_EQ(eventsOf(*store, "series-0", march, april).size(), 6);
}

// An invitation synced from someone else that nests 380,000 alarms in its event, within the size
// bound: the calendar library frees such a tree by recursion, which overflowed the stack of the
// pool thread reading it and ended the program. It is skipped and named once, whoever reads it
// (the Calendar tab's read on the pool, completing a to-do of such a file); the rest is read.
TEST_F(VdirEventStoreTest, AFileNestedTooDeeplyIsSkippedAndSaidOnce)
{
    const auto deep = [](const QByteArray& item, const QByteArray& fields) {
        return "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:" + item + "\n" + fields + QByteArray("BEGIN:VALARM\n").repeated(380000)
            + QByteArray("END:VALARM\n").repeated(380000) + "END:" + item + "\nEND:VCALENDAR\n";
    };
    const QByteArray invitation = deep("VEVENT", "UID:deep\nSUMMARY:Invitation\nDTSTART:20260317T100000Z\nDURATION:PT1H\n");
    ASSERT_LT(invitation.size(), platform::VdirCalendar::kMaxFileBytes);
    write("home/deep.ics", invitation);
    QSignalSpy notices(&platform::SaveProblems::shared(), &platform::SaveProblems::notice);
    std::shared_ptr<VdirEventStore> store = makeStore();
    CalendarAccess access(*store, [] { return calendar_test::calendar(); });
    for (int read = 0; read < 2; ++read) {
        std::optional<QList<AgendaEvent>> events;
        CalendarAccess::later(access.eventsRead(march, april), [](QList<AgendaEvent> e) { return e; }, &access,
            [&](QList<AgendaEvent> e) { events = std::move(e); });
        ASSERT_TRUE(waitUntil([&] { return events.has_value(); }, 60000));
        QSet<QString> titles;
        for (const AgendaEvent& e : *events)
            titles.insert(e.title);
        EXPECT_FALSE(titles.contains("Invitation"));
        EXPECT_TRUE(titles.contains("Holiday"));
        EXPECT_TRUE(titles.contains("Sync"));
    }
    ASSERT_TRUE(waitUntil([&] { return !noticesAbout(notices, "deep.ics").isEmpty(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(noticesAbout(notices, "deep.ics"), QStringList({ "Calendar file skipped / deep.ics: nested more than 16 levels deep" }));

    // A to-do's file that came to nest so deeply since it was listed is left as it is.
    const auto reminders = fetch(*store);
    const auto call = *std::find_if(reminders->begin(), reminders->end(), [](const auto& r) { return r.identifier == "todo-utc"; });
    const QByteArray todo = deep("VTODO", "UID:todo-utc\nSUMMARY:Call\n");
    write("reminders/todo-utc.ics", todo);
    EXPECT_FALSE(store->completeReminder(call));
    EXPECT_EQ(read("reminders/todo-utc.ics"), todo);
    EXPECT_EQ(fetch(*store)->size(), 2);
}

// A file of small repeating events gives at most kMaxOccurrencesPerFile occurrences in a range
// (eleven that repeat every second would give 110,000), and says which it cut short.
TEST_F(VdirEventStoreTest, OccurrencesAreBoundedPerFile)
{
    QByteArray ticks;
    for (int i = 0; i < 11; ++i)
        ticks += "BEGIN:VEVENT\r\nUID:tick-" + QByteArray::number(i) + "\r\nSUMMARY:Tick " + QByteArray::number(i)
            + "\r\nDTSTART:20260310T090000Z\r\nRRULE:FREQ=SECONDLY;COUNT=10000\r\nEND:VEVENT\r\n";
    write("home/ticks.ics", calendarOf(ticks));
    QSignalSpy notices(&platform::SaveProblems::shared(), &platform::SaveProblems::notice);
    auto store = makeStore();
    QHash<QString, int> perSeries;
    for (const auto& e : store->events(march, april))
        ++perSeries[e.identifier.value_or(QString())];
    qint64 ticked = 0;
    for (int i = 0; i < 11; ++i)
        ticked += perSeries.value(QString("tick-%1").arg(i));
    EXPECT_EQ(ticked, platform::Ical::kMaxOccurrencesPerFile);
    EXPECT_EQ(perSeries.value("tick-0"), platform::Ical::kMaxOccurrencesPerSeries);
    EXPECT_EQ(perSeries.value("tick-10"), 0);
    EXPECT_EQ(perSeries.value("weekly-1"), 5);
    ASSERT_TRUE(waitUntil([&] { return !noticesAbout(notices, "ticks.ics").isEmpty(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(noticesAbout(notices, "ticks.ics"),
        QStringList({ QString::fromUtf8("Calendar file read in part / ticks.ics: “Tick 10” repeats too often") }));
}

// A calendar far larger than a month shows: every occurrence in the range comes back, whatever
// the number of series.
TEST_F(VdirEventStoreTest, EveryOccurrenceOfABigCalendarIsReturned)
{
    constexpr int kSeries = 4000;
    for (int part = 0; part < 4; ++part)
        write(QString("big-%1/series.ics").arg(part), calendarOf(weeklyEvents(part * kSeries / 4, kSeries / 4)));
    auto store = makeStore();
    const QDateTime from = london(3, 2, 0);
    QHash<QString, int> perSeries;
    for (const auto& e : store->events(from, from.addDays(42)))
        if (e.identifier && e.identifier->startsWith("series-"))
            ++perSeries[*e.identifier];
    EXPECT_EQ(perSeries.size(), kSeries);
    EXPECT_TRUE(std::all_of(perSeries.begin(), perSeries.end(), [](int n) { return n == 6; }));
}

// New files are the user's alone, in folders closed to others. A completed reminder's file stays
// the user's as it was: as open to others, and where their link leads, the link kept.
TEST_F(VdirEventStoreTest, NewRemindersAreTheUsersAloneAndCompletedOnesStayAsTheyWere)
{
    // Our own calendar folder, as an earlier version left it.
    defaults.remove("calendar_root");
    const QString ours = platform::Paths::dataDir() + "/calendars";
    ASSERT_TRUE(QDir().mkpath(ours));
    chmod(QFile::encodeName(ours).constData(), 0755);
    {
        auto store = makeStore();
        ASSERT_EQ(store->root(), ours);
        ASSERT_TRUE(store->addReminder("Book flights", "reminders"));
    }
    const QStringList files = QDir(ours + "/reminders").entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(modeOf(ours), 0700);
    EXPECT_EQ(modeOf(ours + "/reminders"), 0700);
    EXPECT_EQ(modeOf(ours + "/reminders/" + files[0]), 0600);
    QDir(ours).removeRecursively();

    // A user's folder keeps its own mode; a new list in it is closed to others.
    defaults.setString("calendar_root", root.path());
    chmod(QFile::encodeName(root.filePath("work")).constData(), 0755);
    auto store = makeStore();
    ASSERT_TRUE(store->addReminder("Water plants", "work"));
    ASSERT_TRUE(store->addReminder("Call", "new list"));
    EXPECT_EQ(modeOf(root.filePath("work")), 0755);
    EXPECT_EQ(modeOf(root.filePath("new list")), 0700);

    // A reminder whose file is a link to one outside the calendars.
    const QByteArray elsewhere = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTODO\r\nUID:linked\r\nSUMMARY:Linked\r\n"
                                 "END:VTODO\r\nEND:VCALENDAR\r\n";
    QTemporaryDir outside;
    const QString target = outside.filePath("target.ics");
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(elsewhere);
    file.close();
    chmod(QFile::encodeName(target).constData(), 0644);
    ASSERT_TRUE(QFile::link(target, root.filePath("reminders/linked.ics")));
    // And one of the user's that others may read.
    chmod(QFile::encodeName(root.filePath("reminders/todo-day.ics")).constData(), 0640);
    const auto reminders = fetch(*store);
    for (const QString& id : { QStringLiteral("linked"), QStringLiteral("todo-day") }) {
        const auto it = std::find_if(reminders->begin(), reminders->end(), [&](const auto& r) { return r.identifier == id; });
        ASSERT_NE(it, reminders->end()) << id.toStdString();
        ASSERT_TRUE(store->completeReminder(*it)) << id.toStdString();
    }
    EXPECT_TRUE(QFileInfo(root.filePath("reminders/linked.ics")).isSymLink());
    EXPECT_EQ(modeOf(target), 0644);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("STATUS:COMPLETED"));
    EXPECT_EQ(modeOf(root.filePath("reminders/todo-day.ics")), 0640);
    EXPECT_TRUE(read("reminders/todo-day.ics").contains("STATUS:COMPLETED"));
}

// What writes of a killed run left cut short in the calendar folders goes at the first look of the
// next; items, and what is not ours, stay.
TEST_F(VdirEventStoreTest, LeftoversOfCutWritesGoFromTheCalendarFolders)
{
    const QStringList leftovers { "reminders/.todo-day.ics.a1B2c3", "work/.4F2A-NEW.ics.ZZZZZZ" };
    const QStringList kept { "reminders/.sync-state.json.a1B2c3", "reminders/todo-day.ics" };
    for (const QString& name : leftovers + QStringList { kept.first() })
        write(name, "partial");
    auto store = makeStore();
    ASSERT_TRUE(fetch(*store));
    for (const QString& name : leftovers)
        EXPECT_FALSE(QFileInfo::exists(root.filePath(name))) << name.toStdString();
    for (const QString& name : kept)
        EXPECT_TRUE(QFileInfo::exists(root.filePath(name))) << name.toStdString();
}

TEST_F(VdirEventStoreTest, ReadsOpenRemindersWithTheirDueComponents)
{
    auto store = makeStore();
    const auto reminders = fetch(*store);
    ASSERT_TRUE(reminders);
    QHash<QString, EventStore::Reminder> byId;
    for (const auto& r : *reminders)
        byId.insert(r.identifier, r);
    EXPECT_EQ(QSet<QString>(byId.keyBegin(), byId.keyEnd()), QSet<QString>({ "todo-day", "todo-utc", "todo-zoned" }));
    const auto day = byId["todo-day"].due;
    ASSERT_TRUE(day);
    EXPECT_EQ(day->date, QDate(2026, 3, 20));
    EXPECT_FALSE(day->time);
    const auto utc = byId["todo-utc"].due;
    ASSERT_TRUE(utc && utc->time && utc->zone);
    EXPECT_EQ(QDateTime(utc->date, *utc->time, *utc->zone), QDateTime(QDate(2026, 3, 16), QTime(9, 0), QTimeZone::utc()));
    const auto zoned = byId["todo-zoned"].due;
    ASSERT_TRUE(zoned && zoned->zone);
    EXPECT_EQ(zoned->zone->id(), QByteArray("Asia/Tokyo"));
    EXPECT_FALSE(byId["todo-zoned"].title);
}

TEST_F(VdirEventStoreTest, AddedAndCompletedRemindersReadBackInAFreshStore)
{
    {
        auto store = makeStore();
        ASSERT_EQ(store->defaultReminderList(), QString("reminders"));
        ASSERT_TRUE(store->addReminder("Book flights", "reminders"));
        const auto before = fetch(*store);
        const auto day = std::find_if(before->begin(), before->end(), [](const auto& r) { return r.identifier == "todo-day"; });
        ASSERT_NE(day, before->end());
        ASSERT_TRUE(store->completeReminder(*day));
    }
    auto fresh = makeStore();
    const auto after = fetch(*fresh);
    QStringList titles;
    for (const auto& r : *after)
        titles << r.title.value_or("-");
    titles.sort();
    EXPECT_EQ(titles, QStringList({ "-", "Book flights", "Call" }));
    // The new reminder is one file named after its UID; the completed one kept what we do not use.
    const auto added = std::find_if(after->begin(), after->end(), [](const auto& r) { return r.title == QString("Book flights"); });
    EXPECT_EQ(QFileInfo(added->location).fileName(), added->identifier + ".ics");
    const QByteArray done = read("reminders/todo-day.ics");
    EXPECT_TRUE(done.contains("X-OTHER-APP-FLAG:keep me"));
    EXPECT_TRUE(done.contains("PRIORITY:1"));
    EXPECT_TRUE(done.contains("STATUS:COMPLETED"));
    EXPECT_TRUE(done.contains("COMPLETED:"));
}

TEST_F(VdirEventStoreTest, NewRemindersGoToTheListThatHoldsTheToDos)
{
    const auto todo = [](const char* uid) {
        return QByteArray("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTODO\r\nUID:") + uid
            + "\r\nSUMMARY:Synced\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
    };
    ASSERT_TRUE(QDir(root.filePath("reminders")).removeRecursively());
    EXPECT_EQ(makeStore()->defaultReminderList(), QString("reminders")) << "no to-dos anywhere";

    // A synced to-do list under its own name, and a calendar with a single to-do.
    write("Tasks Sync/a.ics", todo("a"));
    write("Tasks Sync/b.ics", todo("b"));
    write("home/chore.ics", todo("chore"));
    {
        auto store = makeStore();
        const auto list = store->defaultReminderList();
        ASSERT_EQ(list, QString("Tasks Sync"));
        ASSERT_TRUE(store->addReminder("Book flights", *list));
    }
    EXPECT_EQ(QDir(root.filePath("Tasks Sync")).entryList(QDir::Files).size(), 3);
    EXPECT_FALSE(QFileInfo::exists(root.filePath("reminders"))) << "no unsynced list of our own";

    // A list the user names wins, even one that does not exist yet; a name leading out of the
    // root is ignored.
    defaults.setString("reminders_list", "home");
    EXPECT_EQ(makeStore()->defaultReminderList(), QString("home"));
    defaults.setString("reminders_list", "Inbox");
    EXPECT_EQ(makeStore()->defaultReminderList(), QString("Inbox"));
    defaults.setString("reminders_list", "../elsewhere");
    EXPECT_EQ(makeStore()->defaultReminderList(), QString("Tasks Sync"));
}

TEST_F(VdirEventStoreTest, WritesAreRefusedWithoutAccessAndUnreadableFilesAreLeftAlone)
{
    auto store = makeStore();
    const auto reminders = fetch(*store);
    const auto call = *std::find_if(reminders->begin(), reminders->end(), [](const auto& r) { return r.identifier == "todo-utc"; });

    defaults.setBool("calendar_reminders_access", false);
    EXPECT_FALSE(store->addReminder("Nope", "reminders"));
    EXPECT_FALSE(store->completeReminder(call));
    EXPECT_EQ(QDir(root.filePath("reminders")).entryList(QDir::Files).size(), 4);

    defaults.setBool("calendar_reminders_access", true);
    const char bytes[] = "\x00\x01 not ical any more";
    const QByteArray garbage(bytes, sizeof bytes - 1);
    write("reminders/todo-utc.ics", garbage);
    EXPECT_FALSE(store->completeReminder(call));
    EXPECT_EQ(read("reminders/todo-utc.ics"), garbage);
    // A list name cannot leave the root.
    EXPECT_FALSE(store->addReminder("Escape", "../outside"));
    EXPECT_FALSE(QDir(root.filePath("outside")).exists());
}

TEST_F(VdirEventStoreTest, ReadsOnlyFilesThatChanged)
{
    calendar_test::FileOpens opens(root.path());
    auto store = makeStore();
    store->events(march, april);
    EXPECT_TRUE(opens.take().contains("work/weekly.ics"));
    store->events(march, april);
    fetch(*store);
    EXPECT_EQ(opens.take(), QStringList());
    write("work/allday.ics",
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:holiday\r\nSUMMARY:Longer holiday\r\n"
        "DTSTART;VALUE=DATE:20260310\r\nDTEND;VALUE=DATE:20260313\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    opens.take();
    const auto holiday = eventsOf(*store, "holiday", march, april);
    EXPECT_EQ(opens.take(), QStringList({ "work/allday.ics" }));
    ASSERT_EQ(holiday.size(), 1);
    EXPECT_EQ(holiday[0].title, QString("Longer holiday"));
    QFile::remove(root.filePath("work/allday.ics"));
    EXPECT_TRUE(eventsOf(*store, "holiday", march, april).isEmpty());
}

TEST_F(VdirEventStoreTest, ReadsFromSeveralThreadsWhileRemindersAreWritten)
{
    auto store = makeStore();
    std::atomic<bool> wrong = false;
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            for (int i = 0; i < 30; ++i)
                if (eventsOf(*store, "weekly-1", march, april).size() != 5)
                    wrong = true;
        });
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(store->addReminder(QString("Item %1").arg(i), "reminders"));
    for (auto& t : readers)
        t.join();
    EXPECT_FALSE(wrong);
    EXPECT_EQ(fetch(*store)->size(), 23);
}

TEST_F(VdirEventStoreTest, AsksOnceAndAgainOnlyWhenToldTo)
{
    defaults.remove("calendar_events_access");
    auto store = makeStore();
    EXPECT_EQ(store->authorizationStatus(EventStore::EntityType::event), EventStore::AuthorizationStatus::notDetermined);
    int done = 0;
    answer = false;
    store->requestFullAccess(EventStore::EntityType::event, [&] { ++done; });
    ASSERT_TRUE(waitUntil([&] { return done == 1; }));
    EXPECT_EQ(store->authorizationStatus(EventStore::EntityType::event), EventStore::AuthorizationStatus::denied);
    store->requestFullAccess(EventStore::EntityType::event, [&] { ++done; });
    EXPECT_EQ(done, 2);
    EXPECT_EQ(asked, 1);
    answer = true;
    store->askAgain(EventStore::EntityType::event, [&] { ++done; });
    ASSERT_TRUE(waitUntil([&] { return done == 3; }));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(defaults.boolValue("calendar_events_access"), true);
    // Reminders have their own answer.
    EXPECT_EQ(store->authorizationStatus(EventStore::EntityType::reminder), EventStore::AuthorizationStatus::fullAccess);
}

// However a file's repeat rules read, a read of it costs a bounded amount of work: each series,
// all its rules together, and each file, all its series together, stop at their bound and are
// said to be read in part, and an event of another file is there as ever. A rule that simply
// never occurs is walked to the end and is no problem at all.
TEST_F(VdirEventStoreTest, RepeatRuleWorkIsBoundedPerSeriesAndPerFile)
{
    QByteArray minutes, seconds, hours;
    for (int i = 0; i < 60; ++i) {
        minutes += (i ? "," : "") + QByteArray::number(i);
        seconds += (i ? "," : "") + QByteArray::number(i);
        if (i < 24)
            hours += (i ? "," : "") + QByteArray::number(i);
    }
    // Each counted step of the hour tries 3,600 candidate times, from 1970 on.
    const QByteArray everySecond = "RRULE:FREQ=HOURLY;BYMINUTE=" + minutes + ";BYSECOND=" + seconds + ";COUNT=2147483647\r\n";
    const auto series = [](const QByteArray& uid, const QByteArray& title, const QByteArray& start, const QByteArray& rules) {
        return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nSUMMARY:" + title + "\r\nDTSTART:" + start + "\r\n" + rules + "END:VEVENT\r\n";
    };
    for (int i = 0; i < 10; ++i)
        write(QString("home/hostile-%1.ics").arg(i), calendarOf(series("hostile-" + QByteArray::number(i), "Every second",
                                                      "19700101T000000Z", everySecond)));
    write("home/twenty.ics", calendarOf(series("twenty", "Twenty rules", "19700101T000000Z", everySecond.repeated(20))));
    // Fifteen series of 24 times a day counted from 1990, each well within its own bound, and
    // together beyond the file's.
    QByteArray many;
    for (int i = 0; i < 15; ++i)
        many += series("hourly-" + QByteArray::number(i), "Hourly " + QByteArray::number(i), "19900101T000000Z",
            "RRULE:FREQ=DAILY;BYHOUR=" + hours + ";COUNT=100000000\r\n");
    write("home/many.ics", calendarOf(many));
    write("home/never.ics", calendarOf(series("never", "Never", "19700101T090000Z",
                                "RRULE:FREQ=DAILY;BYMONTH=2;BYMONTHDAY=31;COUNT=5\r\n")));

    QSignalSpy notices(&platform::SaveProblems::shared(), &platform::SaveProblems::notice);
    struct Result {
        std::atomic<bool> done = false;
        QList<EventStore::Event> events;
    };
    auto result = std::make_shared<Result>();
    std::shared_ptr<VdirEventStore> store = makeStore();
    // On a thread of its own, so that a read that takes minutes fails the test rather than hang it.
    std::thread([store, result, from = march, to = april] {
        result->events = store->events(from, to);
        result->done = true;
    }).detach();
    ASSERT_TRUE(waitUntil([&] { return result->done.load(); }, 60000));

    QHash<QString, int> perSeries;
    for (const auto& e : result->events)
        ++perSeries[e.identifier.value_or(QString())];
    EXPECT_EQ(perSeries.value("weekly-1"), 5);
    EXPECT_EQ(perSeries.value("holiday"), 1);
    EXPECT_EQ(perSeries.value("never"), 0);
    // The first of the many series is there whole (every hour of the range, which London's change
    // of clocks makes an hour short), the last not at all.
    EXPECT_EQ(perSeries.value("hourly-0"), 38 * 24 - 1);
    EXPECT_EQ(perSeries.value("hourly-14"), 0);

    ASSERT_TRUE(waitUntil([&] { return noticesAbout(notices, "many.ics").size() == 1; }));
    QCoreApplication::processEvents();
    const QString costly = QString::fromUtf8("“%1” repeats by a rule too costly to follow");
    for (int i = 0; i < 10; ++i) {
        const QString file = QString("hostile-%1.ics").arg(i);
        EXPECT_EQ(noticesAbout(notices, file), QStringList({ "Calendar file read in part / " + file + ": " + costly.arg("Every second") }));
    }
    EXPECT_EQ(noticesAbout(notices, "twenty.ics"),
        QStringList({ "Calendar file read in part / twenty.ics: " + costly.arg("Twenty rules") }));
    EXPECT_THAT(noticesAbout(notices, "many.ics").value(0).toStdString(),
        testing::StartsWith(QString::fromUtf8("Calendar file read in part / many.ics: “Hourly ").toStdString()));
    EXPECT_THAT(noticesAbout(notices, "many.ics").value(0).toStdString(), testing::EndsWith("too costly to follow"));
    EXPECT_TRUE(noticesAbout(notices, "never.ics").isEmpty());
}

// Completing a reminder reads its file as any calendar file is read: what stands in its place
// now, a pipe or a file grown too large to be a reminder, is left as it is, and the read never
// waits for a writer.
TEST_F(VdirEventStoreTest, CompletingReadsTheRemindersFileWithinItsBound)
{
    auto store = makeStore();
    const auto reminders = fetch(*store);
    const auto call = *std::find_if(reminders->begin(), reminders->end(), [](const auto& r) { return r.identifier == "todo-utc"; });
    const QString path = root.filePath("reminders/todo-utc.ics");
    struct Case {
        const char* name;
        std::function<void()> putInPlace;
    };
    const Case cases[] = {
        { "a file over the bound",
            [&] {
                QFile::remove(path);
                write("reminders/todo-utc.ics",
                    read("reminders/todo-day.ics").replace("todo-day", "todo-utc")
                        + QByteArray(platform::VdirCalendar::kMaxFileBytes, '\n'));
            } },
        { "a pipe without a writer",
            [&] {
                QFile::remove(path);
                ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            } },
        { "nothing", [&] { QFile::remove(path); } },
    };
    for (const Case& c : cases) {
        c.putInPlace();
        struct stat before {};
        const bool there = lstat(QFile::encodeName(path).constData(), &before) == 0;
        auto done = std::make_shared<std::atomic<int>>(0);
        // On a thread of its own: a read that waits for the pipe's writer fails the test.
        std::thread([store = store.get(), call, done] { *done = store->completeReminder(call) ? 1 : 2; }).detach();
        ASSERT_TRUE(waitUntil([&] { return done->load() != 0; }, 20000)) << c.name;
        EXPECT_EQ(done->load(), 2) << c.name << ": not completed";
        struct stat after {};
        EXPECT_EQ(lstat(QFile::encodeName(path).constData(), &after) == 0, there) << c.name;
        if (there) {
            EXPECT_EQ(after.st_ino, before.st_ino) << c.name << ": left as it was";
            EXPECT_EQ(after.st_size, before.st_size) << c.name;
        }
    }
}

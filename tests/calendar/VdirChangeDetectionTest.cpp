// A store that has read a calendar folder once must see every later change on its next read,
// whether it learns of changes from inotify or by stat'ing each file.
#include "calendar/FileOpens.h"
#include "platform/Defaults.h"
#include "platform/linux/VdirEventStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using platform::VdirEventStore;
using Detection = VdirEventStore::ChangeDetection;

namespace {

const QTimeZone kLondon("Europe/London");
const QDateTime kMarch(QDate(2026, 3, 1), QTime(0, 0), kLondon);
const QDateTime kApril(QDate(2026, 4, 1), QTime(0, 0), kLondon);

QByteArray event(const QByteArray& uid, const QByteArray& title, const QByteArray& day, const QByteArray& extra = {})
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\n" + (uid.isEmpty() ? QByteArray() : "UID:" + uid + "\r\n")
        + "SUMMARY:" + title + "\r\nDTSTART;TZID=Europe/London:202603" + day + "T090000\r\n"
        + "DTEND;TZID=Europe/London:202603" + day + "T100000\r\n" + extra + "END:VEVENT\r\nEND:VCALENDAR\r\n";
}

// A folder laid out as a sync tool leaves it; the store's root is the link "cal", which points
// at "cal-a", as when a user links in a folder synced elsewhere.
class CalendarFolder {
public:
    explicit CalendarFolder(Detection detection)
        : m_detection(detection)
    {
        QDir().mkpath(path("cal-a"));
        QFile::link("cal-a", path("cal"));
        write("work/standup.ics", event("standup", "Standup", "10"));
        write("work/review.ics", event("review", "Review", "12"));
        write("home/dentist.ics", event({}, "Dentist", "13"));
        write("home/gym.ics", event("gym", "Gym", "02", "RRULE:FREQ=WEEKLY;COUNT=3\r\n"));
        defaults.setString("calendar_root", path("cal"));
        defaults.setBool("calendar_events_access", true);
    }

    QString path(const QString& name) const { return m_dir.filePath(name); }
    // A path below the calendar root.
    QString cal(const QString& name) const { return path("cal/" + name); }

    void write(const QString& name, const QByteArray& text, const QString& under = "cal")
    {
        const QString file = path(under + '/' + name);
        QDir().mkpath(QFileInfo(file).path());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

    // Makes every file look written an hour ago, so a later write gets times of its own.
    void age()
    {
        const timespec hourAgo { time(nullptr) - 3600, 0 };
        const timespec times[2] = { hourAgo, hourAgo };
        for (const QString& calendar : QDir(cal("")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            for (const QString& name : QDir(cal(calendar)).entryList(QDir::Files))
                utimensat(AT_FDCWD, QFile::encodeName(cal(calendar + '/' + name)).constData(), times, 0);
    }

    VdirEventStore& store()
    {
        if (!m_store)
            m_store = std::make_unique<VdirEventStore>(defaults, VdirEventStore::Ask(), m_detection);
        return *m_store;
    }

    // What a fresh store reads now: the truth every long-lived store must agree with.
    std::string fresh()
    {
        VdirEventStore other(defaults, VdirEventStore::Ask(), m_detection);
        return describe(other);
    }

    // The events of March as "identifier title day" lines, sorted.
    static std::string describe(VdirEventStore& store)
    {
        QStringList lines;
        for (const auto& e : store.events(kMarch, kApril))
            lines << QString("%1 %2 %3").arg(e.identifier.value_or("-"), e.title.value_or("-")).arg(e.start.date().day());
        lines.sort();
        return lines.join(", ").toStdString();
    }

    std::string read() { return describe(store()); }

private:
    QTemporaryDir m_dir;
    Detection m_detection;
    std::unique_ptr<VdirEventStore> m_store;

public:
    platform::Defaults defaults { path("settings.json") };
};

const std::string kBefore = "dentist Dentist 13, gym Gym 16, gym Gym 2, gym Gym 9, review Review 12, standup Standup 10";

// Renames the way sync tools replace a file: the new text goes to a hidden file first.
void replaceAtomically(CalendarFolder& f, const QString& name, const QByteArray& text)
{
    const QString temporary = QFileInfo(name).path() + "/.tmp-" + QFileInfo(name).fileName();
    f.write(temporary, text);
    ASSERT_EQ(std::rename(QFile::encodeName(f.cal(temporary)).constData(), QFile::encodeName(f.cal(name)).constData()), 0);
}

void editInPlace(CalendarFolder& f, const QString& name, const QByteArray& text, bool keepTimes)
{
    struct stat before;
    ASSERT_EQ(stat(QFile::encodeName(f.cal(name)).constData(), &before), 0);
    QFile file(f.cal(name));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_EQ(file.size(), text.size());
    file.write(text);
    file.close();
    if (keepTimes) {
        const timespec times[2] = { before.st_atim, before.st_mtim };
        ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(f.cal(name)).constData(), times, 0), 0);
    }
}

bool renamed(const QString& from, const QString& to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

struct Change {
    const char* name;
    // Runs before the first read.
    std::function<void(CalendarFolder&)> prepare;
    std::function<void(CalendarFolder&)> apply;
    // What a read shows before and after the change.
    std::string before;
    std::string after;
};

const Change kChanges[] = {
    { "EditedInPlaceKeepingTheSize", {},
        [](CalendarFolder& f) { editInPlace(f, "work/standup.ics", event("standup", "Standuq", "10"), false); },
        kBefore, "dentist Dentist 13, gym Gym 16, gym Gym 2, gym Gym 9, review Review 12, standup Standuq 10" },
    { "EditedInPlaceKeepingSizeAndModificationTime", {},
        [](CalendarFolder& f) { editInPlace(f, "work/standup.ics", event("standup", "Standuq", "10"), true); },
        kBefore, "dentist Dentist 13, gym Gym 16, gym Gym 2, gym Gym 9, review Review 12, standup Standuq 10" },
    { "ReplacedByAnAtomicRename", {},
        [](CalendarFolder& f) { replaceAtomically(f, "home/gym.ics", event("gym", "Gym", "02", "RRULE:FREQ=WEEKLY;COUNT=2\r\n")); },
        kBefore, "dentist Dentist 13, gym Gym 2, gym Gym 9, review Review 12, standup Standup 10" },
    { "Added", {},
        [](CalendarFolder& f) { replaceAtomically(f, "work/lunch.ics", event("lunch", "Lunch", "20")); },
        kBefore, "dentist Dentist 13, gym Gym 16, gym Gym 2, gym Gym 9, lunch Lunch 20, review Review 12, standup Standup 10" },
    { "Removed", {},
        [](CalendarFolder& f) { ASSERT_TRUE(QFile::remove(f.cal("work/review.ics"))); },
        kBefore, "dentist Dentist 13, gym Gym 16, gym Gym 2, gym Gym 9, standup Standup 10" },
    // The file name stands in for the missing UID, so the rename shows.
    { "Renamed", {},
        [](CalendarFolder& f) { ASSERT_TRUE(renamed(f.cal("home/dentist.ics"), f.cal("home/teeth.ics"))); },
        kBefore, "gym Gym 16, gym Gym 2, gym Gym 9, review Review 12, standup Standup 10, teeth Dentist 13" },
    { "MovedToAnotherCalendar", {},
        [](CalendarFolder& f) { ASSERT_TRUE(renamed(f.cal("home/dentist.ics"), f.cal("work/dentist.ics"))); },
        kBefore, kBefore },
    { "NotACalendarFileAdded", {},
        [](CalendarFolder& f) {
            f.write("work/notes.txt", event("notes", "Notes", "20"));
            f.write("work/displayname", "Work");
        },
        kBefore, kBefore },
    { "CalendarAdded", {},
        [](CalendarFolder& f) { f.write("travel/flight.ics", event("flight", "Flight", "25")); },
        kBefore, "dentist Dentist 13, flight Flight 25, gym Gym 16, gym Gym 2, gym Gym 9, review Review 12, standup Standup 10" },
    { "CalendarRemoved", {},
        [](CalendarFolder& f) { ASSERT_TRUE(QDir(f.cal("home")).removeRecursively()); },
        kBefore, "review Review 12, standup Standup 10" },
    { "CalendarRenamed", {},
        [](CalendarFolder& f) { ASSERT_TRUE(renamed(f.cal("home"), f.cal("family"))); },
        kBefore, kBefore },
    { "CalendarHiddenByARename", {},
        [](CalendarFolder& f) { ASSERT_TRUE(renamed(f.cal("home"), f.cal(".home"))); },
        kBefore, "review Review 12, standup Standup 10" },
    { "RootLinkPointedElsewhere", {},
        [](CalendarFolder& f) {
            f.write("work/standup.ics", event("standup", "Standup elsewhere", "11"), "cal-b");
            ASSERT_TRUE(QFile::link("cal-b", f.path("cal-new")));
            ASSERT_TRUE(renamed(f.path("cal-new"), f.path("cal")));
        },
        kBefore, "standup Standup elsewhere 11" },
    // The second name of a linked folder cannot be told apart by its watch: its files are
    // stat'ed, and both copies follow the edit.
    { "EditedThroughAFolderLinkedInTwice",
        [](CalendarFolder& f) { ASSERT_TRUE(QFile::link("work", f.cal("work-again"))); },
        [](CalendarFolder& f) { editInPlace(f, "work/standup.ics", event("standup", "Standuq", "10"), false); },
        "dentist Dentist 13, gym Gym 16, gym Gym 2, gym Gym 9, review Review 12, review Review 12, standup Standup 10, standup Standup 10",
        "dentist Dentist 13, gym Gym 16, gym Gym 2, gym Gym 9, review Review 12, review Review 12, standup Standuq 10, standup Standuq 10" },
};

} // namespace

// Every change on every kind of detection, each in a folder of its own. The folders are aged first
// and read after a pause, so a file's times alone cannot make the store read it again.
TEST(VdirChangeDetectionTest, EveryChangeShowsOnTheNextReadAndNothingElseIsParsedAgain)
{
    struct Run {
        const Change* change;
        Detection detection;
        std::unique_ptr<CalendarFolder> folder;
    };
    std::vector<Run> runs;
    for (const Detection detection : { Detection::inotify, Detection::statEveryRead })
        for (const Change& change : kChanges)
            runs.push_back({ &change, detection, std::make_unique<CalendarFolder>(detection) });
    for (Run& run : runs) {
        if (run.change->prepare)
            run.change->prepare(*run.folder);
        run.folder->age();
    }
    // Whatever was written is now further in the past than the store's doubt reaches.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));

    for (Run& run : runs) {
        SCOPED_TRACE(std::string(run.change->name) + (run.detection == Detection::inotify ? " with inotify" : " by stat"));
        CalendarFolder& f = *run.folder;
        EXPECT_EQ(f.read(), run.change->before);
        calendar_test::FileOpens opens(f.cal(""));
        EXPECT_EQ(f.read(), run.change->before);
        EXPECT_EQ(opens.take(), QStringList()) << "an unchanged folder was read again";
        run.change->apply(f);
        EXPECT_EQ(f.read(), run.change->after);
        EXPECT_EQ(f.read(), f.fresh());
        run.folder.reset();
    }
}

// A write in the same tick of the file clock as the read before it leaves size and times as they
// were; only the watch or the store's doubt about recent files can see it.
TEST(VdirChangeDetectionTest, AnEditRightAfterARead)
{
    for (const Detection detection : { Detection::inotify, Detection::statEveryRead }) {
        SCOPED_TRACE(detection == Detection::inotify ? "with inotify" : "by stat");
        CalendarFolder f(detection);
        for (const QByteArray title : { "Standu1", "Standu2", "Standu3", "Standu4" }) {
            editInPlace(f, "work/standup.ics", event("standup", title, "10"), false);
            EXPECT_THAT(f.read(), testing::HasSubstr("standup " + title.toStdString() + " 10"));
        }
    }
}

// A store whose root cannot be watched yet (it does not exist) starts watching once it appears.
TEST(VdirChangeDetectionTest, ARootMadeLaterIsRead)
{
    CalendarFolder f(Detection::inotify);
    f.defaults.setString("calendar_root", f.path("later"));
    EXPECT_EQ(f.read(), "");
    f.write("work/standup.ics", event("standup", "Standup", "10"), "later");
    EXPECT_EQ(f.read(), "standup Standup 10");
    f.write("work/review.ics", event("review", "Review", "12"), "later");
    EXPECT_EQ(f.read(), "review Review 12, standup Standup 10");
    ASSERT_TRUE(QDir(f.path("later")).removeRecursively());
    EXPECT_EQ(f.read(), "");
}

// A calendar folder of 5,000 events, 500 of them weekly for ten years. Measures a cold six-week
// read and a second one with the files unchanged against the yardstick of libical alone reading
// and parsing every file, and reads of files whose repeat rules are as costly as rules can be
// against the same yardstick; then the resident memory of a program that has read six weeks from
// 50,000 events (one in ten weekly, every other one in UTC as many sync services write them) as
// the Calendar tab reads them, against one that has read them from an empty calendar, each in a
// process of its own. Prints the figures; exits non-zero when a limit is missed.
// (calendar_bench resident FOLDER is that process.)
#include "calendar/CalendarAccess.h"
#include "platform/Calendar.h"
#include "platform/Defaults.h"
#include "platform/linux/VdirEventStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <libical/ical.h>
#include <vector>

namespace {

constexpr int kEvents = 5000;
constexpr int kWeekly = 500;
constexpr int kRuns = 5;
constexpr double kColdLimit = 1.5;
constexpr double kWarmLimit = 0.1;
constexpr double kCostlyLimit = 1.0;
constexpr int kLargeEvents = 50000;
constexpr double kLargeLimitMiB = 32;

QByteArray eventFile(int i, bool weekly, bool utc)
{
    const QDate day = QDate(2024, 1, 1).addDays(i % 1800);
    const QByteArray date = day.toString("yyyyMMdd").toLatin1();
    const QByteArray hour = QByteArray::number(8 + i % 10).rightJustified(2, '0');
    QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\nBEGIN:VEVENT\r\nUID:event-"
        + QByteArray::number(i) + "\r\nDTSTAMP:20240101T000000Z\r\nSUMMARY:Event " + QByteArray::number(i)
        + "\r\nDESCRIPTION:Some notes that a real event would carry along with it.\r\nLOCATION:Room "
        + QByteArray::number(i % 40) + "\r\n"
        + (utc ? "DTSTART:" + date + "T" + hour + "0000Z\r\nDTEND:" + date + "T" + hour + "4500Z\r\n"
               : "DTSTART;TZID=Europe/London:" + date + "T" + hour + "0000\r\nDTEND;TZID=Europe/London:" + date + "T" + hour
                   + "4500\r\n");
    if (weekly)
        text += "RRULE:FREQ=WEEKLY;UNTIL=" + day.addYears(10).toString("yyyyMMdd").toLatin1() + "T235959Z\r\n";
    return text + "END:VEVENT\r\nEND:VCALENDAR\r\n";
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Writes count event files into four calendar folders under root; weekly says which repeat,
// utc which have their times in UTC.
QStringList writeCalendar(const QString& root, int count, const std::function<bool(int)>& weekly,
    const std::function<bool(int)>& utc = [](int) { return false; })
{
    QStringList files;
    for (int i = 0; i < count; ++i) {
        const QString folder = root + QString("/calendar-%1").arg(i % 4);
        QDir().mkpath(folder);
        const QString path = folder + QString("/event-%1.ics").arg(i);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return {};
        f.write(eventFile(i, weekly(i), utc(i)));
        files << path;
    }
    return files;
}

const QTimeZone kLondon("Europe/London");
const QDateTime kFrom(QDate(2026, 2, 23), QTime(0, 0), kLondon);
const QDateTime kTo(QDate(2026, 4, 6), QTime(0, 0), kLondon);

// In a process of its own: reads six weeks from the calendar in folder as the Calendar tab does (on
// a thread of the background pool, the events handed to the main thread, which keeps them) and
// prints the resident memory in KiB and the number of events.
int resident(const QString& folder)
{
    QTemporaryDir dir;
    platform::Defaults defaults(dir.filePath("settings.json"));
    defaults.setString("calendar_root", folder);
    defaults.setBool("calendar_events_access", true);
    platform::VdirEventStore store(defaults, [](auto, auto answer) { answer(false); });
    CalendarAccess access(store, [] {
        platform::Calendar calendar;
        calendar.timeZone = kLondon;
        return calendar;
    });
    QList<AgendaEvent> shown;
    const auto asRead = [](QList<AgendaEvent> events) { return events; };
    CalendarAccess::later(access.eventsRead(kFrom, kTo), asRead, &access, [&shown](QList<AgendaEvent> events) {
        shown = std::move(events);
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
    const qsizetype count = shown.size();
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 2;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            std::printf("%lld %lld\n", line.mid(6).trimmed().split(' ').value(0).toLongLong(), static_cast<long long>(count));
    return 0;
}

std::optional<double> residentKiB(const QString& folder)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), { "resident", folder });
    if (!child.waitForFinished(600000) || child.exitCode() != 0)
        return std::nullopt;
    bool ok = false;
    const double kib = QString::fromLatin1(child.readAllStandardOutput()).split(' ').value(0).toDouble(&ok);
    return ok ? std::optional(kib) : std::nullopt;
}

int largeCalendarMemory()
{
    QTemporaryDir empty, large;
    QDir().mkpath(empty.filePath("calendar-0"));
    if (writeCalendar(large.path(), kLargeEvents, [](int i) { return i % 10 == 0; }, [](int i) { return i % 4 >= 2; }).isEmpty())
        return 2;
    const auto bare = residentKiB(empty.path());
    const auto full = residentKiB(large.path());
    if (!bare || !full)
        return 2;
    const double addedMiB = (*full - *bare) / 1024.0;
    std::printf("calendar: resident after a six-week read from %d events %.1f MiB, from an empty calendar %.1f MiB: "
                "+%.1f MiB (limit +%.0f MiB)\n",
        kLargeEvents, *full / 1024.0, *bare / 1024.0, addedMiB, kLargeLimitMiB);
    return addedMiB <= kLargeLimitMiB ? 0 : 1;
}

// Six-week reads, the first cold, each of other weeks, of a calendar whose files repeat by the
// costliest rules there are: ten with one event each trying 3,600 times in every hour counted
// from 1970, one with an event of twenty such rules, and one of fifteen series that together go
// past a file's bound. Returns the milliseconds of each read.
std::optional<std::vector<double>> costlyRules(const QString& root)
{
    QByteArray sixty, hours;
    for (int i = 0; i < 60; ++i) {
        sixty += (i ? "," : "") + QByteArray::number(i);
        if (i < 24)
            hours += (i ? "," : "") + QByteArray::number(i);
    }
    const QByteArray rule = "RRULE:FREQ=HOURLY;BYMINUTE=" + sixty + ";BYSECOND=" + sixty + ";COUNT=2147483647\r\n";
    const auto event = [](const QByteArray& uid, const QByteArray& start, const QByteArray& rules) {
        return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nSUMMARY:" + uid + "\r\nDTSTART:" + start + "\r\n" + rules + "END:VEVENT\r\n";
    };
    QByteArray many;
    for (int i = 0; i < 15; ++i)
        many += event("daily-" + QByteArray::number(i), "19900101T000000Z", "RRULE:FREQ=DAILY;BYHOUR=" + hours + ";COUNT=100000000\r\n");
    std::vector<std::pair<QString, QByteArray>> files { { "twenty.ics", event("twenty", "19700101T000000Z", rule.repeated(20)) },
        { "many.ics", many } };
    for (int i = 0; i < 10; ++i)
        files.emplace_back(QString("costly-%1.ics").arg(i), event("costly", "19700101T000000Z", rule));
    QDir().mkpath(root + "/costly");
    for (const auto& [name, events] : files) {
        QFile f(root + "/costly/" + name);
        if (!f.open(QIODevice::WriteOnly))
            return std::nullopt;
        f.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\n" + events + "END:VCALENDAR\r\n");
    }
    platform::Defaults defaults(root + "/settings.json");
    defaults.setString("calendar_root", root);
    platform::VdirEventStore store(defaults, [](auto, auto answer) { answer(false); });
    std::vector<double> reads;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer t;
        t.start();
        store.events(kFrom.addDays(7 * run), kTo.addDays(7 * run));
        reads.push_back(t.nsecsElapsed() / 1e6);
    }
    return reads;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "resident")
        return resident(QString::fromLocal8Bit(argv[2]));
    QTemporaryDir dir;
    const QStringList files = writeCalendar(dir.path(), kEvents, [](int i) { return i < kWeekly; });
    if (files.isEmpty())
        return 2;
    platform::Defaults defaults(dir.filePath("settings.json"));
    defaults.setString("calendar_root", dir.path());

    std::vector<double> baseline, cold, warm;
    qsizetype count = 0;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer t;
        t.start();
        for (const QString& path : files) {
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly))
                return 2;
            const QByteArray bytes = f.readAll();
            if (icalcomponent* c = icalparser_parse_string(bytes.constData()))
                icalcomponent_free(c);
        }
        baseline.push_back(t.nsecsElapsed() / 1e6);

        platform::VdirEventStore store(defaults, [](auto, auto answer) { answer(false); });
        t.restart();
        count = store.events(kFrom, kTo).size();
        cold.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        store.events(kFrom, kTo);
        warm.push_back(t.nsecsElapsed() / 1e6);
    }
    const double base = median(baseline);
    QTemporaryDir costlyDir;
    const auto costly = costlyRules(costlyDir.path());
    if (!costly)
        return 2;
    const double costlyRatio = median(*costly) / base;
    const double coldRatio = median(cold) / base;
    const double warmRatio = median(warm) / base;
    std::printf("calendar: libical alone %.1f ms; cold six-week read %.1f ms (%.2fx, limit %.1fx); "
                "second read %.1f ms (%.3fx, limit %.1fx); %lld events\n",
        base, median(cold), coldRatio, kColdLimit, median(warm), warmRatio, kWarmLimit, static_cast<long long>(count));
    std::printf("calendar: a read of twelve files of the costliest repeat rules %.1f ms (%.2fx, limit %.1fx)\n", median(*costly),
        costlyRatio, kCostlyLimit);
    const int memory = largeCalendarMemory();
    return coldRatio <= kColdLimit && warmRatio <= kWarmLimit && costlyRatio <= kCostlyLimit && memory == 0 ? 0 : 1;
}

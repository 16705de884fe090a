// A calendar folder of 5,000 events, 500 of them weekly for ten years. Measures a cold six-week
// read and a second one with the files unchanged against the yardstick of libical alone reading
// and parsing every file. Prints the figures; exits non-zero when a limit is missed.
#include "platform/Defaults.h"
#include "platform/linux/VdirEventStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <libical/ical.h>
#include <vector>

namespace {

constexpr int kEvents = 5000;
constexpr int kWeekly = 500;
constexpr int kRuns = 5;
constexpr double kColdLimit = 1.5;
constexpr double kWarmLimit = 0.1;

QByteArray eventFile(int i)
{
    const QDate day = QDate(2024, 1, 1).addDays(i % 1800);
    const QByteArray date = day.toString("yyyyMMdd").toLatin1();
    const QByteArray hour = QByteArray::number(8 + i % 10).rightJustified(2, '0');
    QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\nBEGIN:VEVENT\r\nUID:event-"
        + QByteArray::number(i) + "\r\nDTSTAMP:20240101T000000Z\r\nSUMMARY:Event " + QByteArray::number(i)
        + "\r\nDESCRIPTION:Some notes that a real event would carry along with it.\r\nLOCATION:Room "
        + QByteArray::number(i % 40) + "\r\nDTSTART;TZID=Europe/London:" + date + "T" + hour + "0000\r\n"
        + "DTEND;TZID=Europe/London:" + date + "T" + hour + "4500\r\n";
    if (i < kWeekly)
        text += "RRULE:FREQ=WEEKLY;UNTIL=" + day.addYears(10).toString("yyyyMMdd").toLatin1() + "T235959Z\r\n";
    return text + "END:VEVENT\r\nEND:VCALENDAR\r\n";
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    QStringList files;
    for (int i = 0; i < kEvents; ++i) {
        const QString folder = dir.filePath(QString("calendar-%1").arg(i % 4));
        QDir().mkpath(folder);
        const QString path = folder + QString("/event-%1.ics").arg(i);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return 2;
        f.write(eventFile(i));
        files << path;
    }
    platform::Defaults defaults(dir.filePath("settings.json"));
    defaults.setString("calendar_root", dir.path());
    const QTimeZone london("Europe/London");
    const QDateTime from(QDate(2026, 2, 23), QTime(0, 0), london);
    const QDateTime to(QDate(2026, 4, 6), QTime(0, 0), london);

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
        count = store.events(from, to).size();
        cold.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        store.events(from, to);
        warm.push_back(t.nsecsElapsed() / 1e6);
    }
    const double base = median(baseline);
    const double coldRatio = median(cold) / base;
    const double warmRatio = median(warm) / base;
    std::printf("calendar: libical alone %.1f ms; cold six-week read %.1f ms (%.2fx, limit %.1fx); "
                "second read %.1f ms (%.3fx, limit %.1fx); %lld events\n",
        base, median(cold), coldRatio, kColdLimit, median(warm), warmRatio, kWarmLimit, static_cast<long long>(count));
    return coldRatio <= kColdLimit && warmRatio <= kWarmLimit ? 0 : 1;
}

// Repeating events as calendar files write them, read through the store for a user in New York
// and for one in Berlin: the times a rule gives are those of the event's own zone, whatever the
// user's, and all-day events fall on the user's days.
#include "platform/Defaults.h"
#include "platform/linux/VdirEventStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <ctime>
#include <gtest/gtest.h>
#include <optional>

using platform::VdirEventStore;

namespace {

const QTimeZone kNewYork("America/New_York");

// The user's zone for one test: TZ, which the system zone follows.
class UserZone {
public:
    explicit UserZone(const char* zone)
        : m_set(qEnvironmentVariableIsSet("TZ"))
        , m_before(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~UserZone()
    {
        m_set ? qputenv("TZ", m_before) : qunsetenv("TZ");
        tzset();
    }

private:
    bool m_set;
    QByteArray m_before;
};

// Days at 09:00, as most of the standard's examples list them: "19970902 19970903".
QStringList at9(const char* days)
{
    QStringList out;
    for (const QString& day : QString::fromLatin1(days).split(' ', Qt::SkipEmptyParts))
        out << day + "T0900";
    return out;
}

// Every step-th day from first to last, at a time.
QStringList every(int step, const QDate& first, const QDate& last, const QTime& time = QTime(9, 0))
{
    QStringList out;
    for (QDate d = first; d <= last; d = d.addDays(step))
        out << d.toString("yyyyMMdd") + "T" + time.toString("HHmm");
    return out;
}

class RepeatingEventsTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { defaults.setBool("calendar_events_access", true); }

    // The starts of the event's occurrences over [from, to), written as "yyyyMMddTHHmm" on the
    // wall clock of shownIn, or as days of the user's when allDay.
    QStringList starts(const QByteArray& event, const QDateTime& from, const QDateTime& to, const QTimeZone& shownIn,
        bool allDay = false)
    {
        // A calendar of its own for each event, so that no other one's occurrences cost its read.
        const QString root = dir.filePath(QString::number(++m_calendars));
        QDir().mkpath(root + "/cal");
        QFile file(root + "/cal/event.ics");
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\nUID:event\r\nSUMMARY:Event\r\n" + event
            + "END:VEVENT\r\nEND:VCALENDAR\r\n");
        file.close();
        defaults.setString("calendar_root", root);
        QStringList out;
        for (const auto& e : store.events(from, to)) {
            EXPECT_EQ(e.allDay, allDay);
            out << (allDay ? e.start.toLocalTime().toString("yyyyMMdd") : e.start.toTimeZone(shownIn).toString("yyyyMMdd'T'HHmm"));
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    UserZone zone { GetParam() };
    QTemporaryDir dir;
    platform::Defaults defaults { dir.filePath("settings.json") };
    VdirEventStore store { defaults, VdirEventStore::Ask(), VdirEventStore::ChangeDetection::statEveryRead };

private:
    int m_calendars = 0;
};

struct Example {
    const char* name;
    const char* start;
    const char* rule;
    QStringList expected;
    const char* extra = "";
};

} // namespace

// The examples of RFC 5545 §3.8.5.3, each with its stated results, in New York time: every
// occurrence from DTSTART to the last one stated, and no other.
TEST_P(RepeatingEventsTest, TheStandardsExamplesGiveTheirStatedResults)
{
    const QDate sep2(1997, 9, 2);
    QStringList january;
    for (const int year : { 1998, 1999, 2000 })
        january << every(1, QDate(year, 1, 1), QDate(year, 1, 31));
    QStringList twentyMinutes;
    for (const QDate& day : { sep2, sep2.addDays(1) })
        for (int minute = 9 * 60; minute <= 16 * 60 + 40; minute += 20)
            twentyMinutes << day.toString("yyyyMMdd") + "T" + QTime(0, 0).addSecs(minute * 60).toString("HHmm");
    const Example examples[] = {
        { "daily for 10 occurrences", "19970902T090000", "FREQ=DAILY;COUNT=10", every(1, sep2, QDate(1997, 9, 11)) },
        { "daily until December 24, 1997", "19970902T090000", "FREQ=DAILY;UNTIL=19971224T000000Z",
            every(1, sep2, QDate(1997, 12, 23)) },
        { "every other day, forever", "19970902T090000", "FREQ=DAILY;INTERVAL=2", every(2, sep2, QDate(1997, 12, 1)) },
        { "every 10 days, 5 occurrences", "19970902T090000", "FREQ=DAILY;INTERVAL=10;COUNT=5",
            at9("19970902 19970912 19970922 19971002 19971012") },
        { "every day in January, for 3 years (yearly)", "19980101T090000",
            "FREQ=YEARLY;UNTIL=20000131T140000Z;BYMONTH=1;BYDAY=SU,MO,TU,WE,TH,FR,SA", january },
        { "every day in January, for 3 years (daily)", "19980101T090000", "FREQ=DAILY;UNTIL=20000131T140000Z;BYMONTH=1",
            january },
        { "weekly for 10 occurrences", "19970902T090000", "FREQ=WEEKLY;COUNT=10", every(7, sep2, QDate(1997, 11, 4)) },
        { "weekly until December 24, 1997", "19970902T090000", "FREQ=WEEKLY;UNTIL=19971224T000000Z",
            every(7, sep2, QDate(1997, 12, 23)) },
        { "every other week, forever", "19970902T090000", "FREQ=WEEKLY;INTERVAL=2;WKST=SU",
            every(14, sep2, QDate(1998, 2, 17)) },
        { "Tuesday and Thursday for five weeks (until)", "19970902T090000",
            "FREQ=WEEKLY;UNTIL=19971007T000000Z;WKST=SU;BYDAY=TU,TH",
            at9("19970902 19970904 19970909 19970911 19970916 19970918 19970923 19970925 19970930 19971002") },
        { "Tuesday and Thursday for five weeks (count)", "19970902T090000", "FREQ=WEEKLY;COUNT=10;WKST=SU;BYDAY=TU,TH",
            at9("19970902 19970904 19970909 19970911 19970916 19970918 19970923 19970925 19970930 19971002") },
        { "every other week on Monday, Wednesday and Friday until December 24, 1997", "19970901T090000",
            "FREQ=WEEKLY;INTERVAL=2;UNTIL=19971224T000000Z;WKST=SU;BYDAY=MO,WE,FR",
            at9("19970901 19970903 19970905 19970915 19970917 19970919 19970929 19971001 19971003 19971013 19971015 "
                "19971017 19971027 19971029 19971031 19971110 19971112 19971114 19971124 19971126 19971128 19971208 "
                "19971210 19971212 19971222") },
        { "every other week on Tuesday and Thursday, 8 occurrences", "19970902T090000",
            "FREQ=WEEKLY;INTERVAL=2;COUNT=8;WKST=SU;BYDAY=TU,TH",
            at9("19970902 19970904 19970916 19970918 19970930 19971002 19971014 19971016") },
        { "monthly on the first Friday for 10 occurrences", "19970905T090000", "FREQ=MONTHLY;COUNT=10;BYDAY=1FR",
            at9("19970905 19971003 19971107 19971205 19980102 19980206 19980306 19980403 19980501 19980605") },
        { "monthly on the first Friday until December 24, 1997", "19970905T090000",
            "FREQ=MONTHLY;UNTIL=19971224T000000Z;BYDAY=1FR", at9("19970905 19971003 19971107 19971205") },
        { "every other month on the first and last Sunday, 10 occurrences", "19970907T090000",
            "FREQ=MONTHLY;INTERVAL=2;COUNT=10;BYDAY=1SU,-1SU",
            at9("19970907 19970928 19971102 19971130 19980104 19980125 19980301 19980329 19980503 19980531") },
        { "monthly on the second-to-last Monday for 6 months", "19970922T090000", "FREQ=MONTHLY;COUNT=6;BYDAY=-2MO",
            at9("19970922 19971020 19971117 19971222 19980119 19980216") },
        { "monthly on the third-to-the-last day, forever", "19970928T090000", "FREQ=MONTHLY;BYMONTHDAY=-3",
            at9("19970928 19971029 19971128 19971229 19980129 19980226") },
        { "monthly on the 2nd and 15th, 10 occurrences", "19970902T090000", "FREQ=MONTHLY;COUNT=10;BYMONTHDAY=2,15",
            at9("19970902 19970915 19971002 19971015 19971102 19971115 19971202 19971215 19980102 19980115") },
        { "monthly on the first and last day, 10 occurrences", "19970930T090000", "FREQ=MONTHLY;COUNT=10;BYMONTHDAY=1,-1",
            at9("19970930 19971001 19971031 19971101 19971130 19971201 19971231 19980101 19980131 19980201") },
        { "every 18 months on the 10th to 15th, 10 occurrences", "19970910T090000",
            "FREQ=MONTHLY;INTERVAL=18;COUNT=10;BYMONTHDAY=10,11,12,13,14,15",
            at9("19970910 19970911 19970912 19970913 19970914 19970915 19990310 19990311 19990312 19990313") },
        { "every Tuesday, every other month", "19970902T090000", "FREQ=MONTHLY;INTERVAL=2;BYDAY=TU",
            at9("19970902 19970909 19970916 19970923 19970930 19971104 19971111 19971118 19971125 19980106 19980113 "
                "19980120 19980127 19980303 19980310 19980317 19980324 19980331") },
        { "yearly in June and July, 10 occurrences", "19970610T090000", "FREQ=YEARLY;COUNT=10;BYMONTH=6,7",
            at9("19970610 19970710 19980610 19980710 19990610 19990710 20000610 20000710 20010610 20010710") },
        { "every other year on January, February and March, 10 occurrences", "19970310T090000",
            "FREQ=YEARLY;INTERVAL=2;COUNT=10;BYMONTH=1,2,3",
            at9("19970310 19990110 19990210 19990310 20010110 20010210 20010310 20030110 20030210 20030310") },
        { "every third year on the 1st, 100th and 200th day, 10 occurrences", "19970101T090000",
            "FREQ=YEARLY;INTERVAL=3;COUNT=10;BYYEARDAY=1,100,200",
            at9("19970101 19970410 19970719 20000101 20000409 20000718 20030101 20030410 20030719 20060101") },
        { "every 20th Monday of the year, forever", "19970519T090000", "FREQ=YEARLY;BYDAY=20MO",
            at9("19970519 19980518 19990517") },
        { "Monday of week number 20, forever", "19970512T090000", "FREQ=YEARLY;BYWEEKNO=20;BYDAY=MO",
            at9("19970512 19980511 19990517") },
        { "every Thursday in March, forever", "19970313T090000", "FREQ=YEARLY;BYMONTH=3;BYDAY=TH",
            at9("19970313 19970320 19970327 19980305 19980312 19980319 19980326 19990304 19990311 19990318 19990325") },
        { "every Thursday in June, July and August, forever", "19970605T090000", "FREQ=YEARLY;BYDAY=TH;BYMONTH=6,7,8",
            at9("19970605 19970612 19970619 19970626 19970703 19970710 19970717 19970724 19970731 19970807 19970814 "
                "19970821 19970828 19980604 19980611 19980618 19980625 19980702 19980709 19980716 19980723 19980730 "
                "19980806 19980813 19980820 19980827 19990603 19990610 19990617 19990624 19990701 19990708 19990715 "
                "19990722 19990729 19990805 19990812 19990819 19990826") },
        { "every Friday the 13th, forever", "19970902T090000", "FREQ=MONTHLY;BYDAY=FR;BYMONTHDAY=13",
            at9("19980213 19980313 19981113 19990813 20001013"), "EXDATE;TZID=America/New_York:19970902T090000\r\n" },
        { "the first Saturday that follows the first Sunday, forever", "19970913T090000",
            "FREQ=MONTHLY;BYDAY=SA;BYMONTHDAY=7,8,9,10,11,12,13",
            at9("19970913 19971011 19971108 19971213 19980110 19980207 19980307 19980411 19980509 19980613") },
        { "every 4 years, the first Tuesday after a Monday in November", "19961105T090000",
            "FREQ=YEARLY;INTERVAL=4;BYMONTH=11;BYDAY=TU;BYMONTHDAY=2,3,4,5,6,7,8", at9("19961105 20001107 20041102") },
        { "the third Tuesday, Wednesday or Thursday, for 3 months", "19970904T090000",
            "FREQ=MONTHLY;COUNT=3;BYDAY=TU,WE,TH;BYSETPOS=3", at9("19970904 19971007 19971106") },
        { "the second-to-last weekday of the month", "19970929T090000", "FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-2",
            at9("19970929 19971030 19971127 19971230 19980129 19980226 19980330") },
        // As the verified errata correct it: an UNTIL of 17:00 UTC (13:00 in New York) would rule
        // out the stated 15:00.
        { "every 3 hours from 9:00 to 17:00 on a specific day", "19970902T090000",
            "FREQ=HOURLY;INTERVAL=3;UNTIL=19970902T210000Z", { "19970902T0900", "19970902T1200", "19970902T1500" } },
        { "every 15 minutes for 6 occurrences", "19970902T090000", "FREQ=MINUTELY;INTERVAL=15;COUNT=6",
            { "19970902T0900", "19970902T0915", "19970902T0930", "19970902T0945", "19970902T1000", "19970902T1015" } },
        { "every hour and a half for 4 occurrences", "19970902T090000", "FREQ=MINUTELY;INTERVAL=90;COUNT=4",
            { "19970902T0900", "19970902T1030", "19970902T1200", "19970902T1330" } },
        { "every 20 minutes from 9:00 to 16:40 every day (daily)", "19970902T090000",
            "FREQ=DAILY;BYHOUR=9,10,11,12,13,14,15,16;BYMINUTE=0,20,40", twentyMinutes },
        { "every 20 minutes from 9:00 to 16:40 every day (minutely)", "19970902T090000",
            "FREQ=MINUTELY;INTERVAL=20;BYHOUR=9,10,11,12,13,14,15,16", twentyMinutes },
        { "weeks starting on Monday", "19970805T090000", "FREQ=WEEKLY;INTERVAL=2;COUNT=4;BYDAY=TU,SU;WKST=MO",
            at9("19970805 19970810 19970819 19970824") },
        { "weeks starting on Sunday", "19970805T090000", "FREQ=WEEKLY;INTERVAL=2;COUNT=4;BYDAY=TU,SU;WKST=SU",
            at9("19970805 19970817 19970819 19970831") },
        { "an invalid date (February 30) is ignored", "20070115T090000", "FREQ=MONTHLY;BYMONTHDAY=15,30;COUNT=5",
            at9("20070115 20070130 20070215 20070315 20070330") },
    };
    const auto newYork = [](const QString& text, const char* format) {
        const QDateTime wall = QDateTime::fromString(text, QString::fromLatin1(format));
        return QDateTime(wall.date(), wall.time(), kNewYork);
    };
    for (const Example& e : examples) {
        const QByteArray event = QByteArray("DTSTART;TZID=America/New_York:") + e.start + "\r\nRRULE:" + e.rule + "\r\n" + e.extra;
        const QDateTime from = newYork(QString::fromLatin1(e.start), "yyyyMMdd'T'HHmmss");
        const QDateTime to = newYork(e.expected.last(), "yyyyMMdd'T'HHmm").addSecs(60);
        EXPECT_EQ(starts(event, from, to, kNewYork).join(' ').toStdString(), e.expected.join(' ').toStdString()) << e.name;
    }
}

// A week belongs to the year it is numbered in, as the rule's week start counts weeks: week 1 of
// 2026 begins on 29 December 2025, and the last days of 2024 are in week 1 of 2025, a year an
// every-other-year rule skips.
TEST_P(RepeatingEventsTest, NumberedWeeksBelongToTheirOwnYear)
{
    struct Case {
        const char* name;
        const char* rule;
        const char* start;
        QStringList expected;
    };
    const Case cases[] = {
        { "every other year, Monday of week 1", "FREQ=YEARLY;INTERVAL=2;BYWEEKNO=1;BYDAY=MO", "20240101",
            { "20240101", "20251229", "20280103", "20291231" } },
        { "every year, Monday of week 1", "FREQ=YEARLY;BYWEEKNO=1;BYDAY=MO", "20240101",
            { "20240101", "20241230", "20251229", "20270104", "20280103", "20290101", "20291231" } },
        { "every other year, the last week's Friday", "FREQ=YEARLY;INTERVAL=2;BYWEEKNO=-1;BYDAY=FR", "20201231",
            { "20201231", "20210101", "20221230", "20241227", "20270101", "20281229" } },
        { "weeks from Monday", "FREQ=YEARLY;BYWEEKNO=1;BYDAY=SU;WKST=MO", "20260104",
            { "20260104", "20270110", "20280109", "20290107", "20300106" } },
        { "weeks from Sunday", "FREQ=YEARLY;BYWEEKNO=1;BYDAY=SU;WKST=SU", "20260104",
            { "20260104", "20270103", "20280102", "20281231", "20291230" } },
    };
    const QTimeZone user = QTimeZone::systemTimeZone();
    for (const Case& c : cases) {
        const QByteArray event = QByteArray("DTSTART;VALUE=DATE:") + c.start + "\r\nRRULE:" + c.rule + "\r\n";
        const QDate first = QDate::fromString(QString::fromLatin1(c.start), "yyyyMMdd");
        EXPECT_EQ(starts(event, first.startOfDay(user), QDate(2030, 6, 1).startOfDay(user), user, true).join(' ').toStdString(),
            c.expected.join(' ').toStdString())
            << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(UserZones, RepeatingEventsTest, ::testing::Values("America/New_York", "Europe/Berlin"),
    [](const auto& info) { return std::string(info.param).substr(std::string(info.param).find('/') + 1); });

#include "platform/linux/IcalItems.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>
#include <QTimeZone>
#include <gmock/gmock.h>
#include <string>

using platform::EventStore;
using platform::Ical::ParsedFile;

namespace {

// A calendar file with the given lines, as the programs that write them end their lines.
QByteArray calendarOf(const QByteArray& body)
{
    QByteArray text = "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//test//EN\n" + body + "END:VCALENDAR\n";
    return text.replace("\n", "\r\n");
}

// Central European rules, as Outlook writes them (from 1601) and as other programs do (from 1970).
const QByteArray kOutlookBerlinRules = "BEGIN:STANDARD\nDTSTART:16010101T030000\nTZOFFSETFROM:+0200\nTZOFFSETTO:+0100\n"
                                       "RRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10\nEND:STANDARD\n"
                                       "BEGIN:DAYLIGHT\nDTSTART:16010101T020000\nTZOFFSETFROM:+0100\nTZOFFSETTO:+0200\n"
                                       "RRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=3\nEND:DAYLIGHT\n";
const QByteArray kBerlinRules = "BEGIN:STANDARD\nDTSTART:19701025T030000\nTZOFFSETFROM:+0200\nTZOFFSETTO:+0100\n"
                                "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\nEND:STANDARD\n"
                                "BEGIN:DAYLIGHT\nDTSTART:19700329T020000\nTZOFFSETFROM:+0100\nTZOFFSETTO:+0200\n"
                                "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\nEND:DAYLIGHT\n";

QByteArray zone(const QByteArray& tzid, const QByteArray& rules)
{
    return "BEGIN:VTIMEZONE\nTZID:" + tzid + "\n" + rules + "END:VTIMEZONE\n";
}

// One event; lines are its times and rules.
QByteArray event(const QByteArray& lines)
{
    return "BEGIN:VEVENT\nUID:event\nSUMMARY:Meeting\n" + lines + "END:VEVENT\n";
}

QDateTime utc(const char* text)
{
    const QString s = QString::fromLatin1(text);
    return QDateTime(QDate::fromString(s.left(8), QStringLiteral("yyyyMMdd")), QTime::fromString(s.mid(9), QStringLiteral("HHmm")),
        Qt::UTC);
}

// The occurrences in [from, to), each as its start in UTC and its length in minutes.
std::string occurrences(const QByteArray& file, const QTimeZone& user, const char* from, const char* to)
{
    QList<EventStore::Event> events;
    QList<platform::Ical::CutShort> cutShort;
    const QDateTime start(QDate::fromString(QString::fromLatin1(from), QStringLiteral("yyyyMMdd")), QTime(0, 0), Qt::UTC);
    const QDateTime end(QDate::fromString(QString::fromLatin1(to), QStringLiteral("yyyyMMdd")), QTime(0, 0), Qt::UTC);
    ParsedFile::parse(file, user, QStringLiteral("event"))->occurrences(start, end, QString(), events, cutShort);
    std::sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
    QStringList out;
    for (const EventStore::Event& e : events)
        out << e.start.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmm'Z'")) + "+" + QString::number(e.start.secsTo(e.end) / 60);
    return out.join(' ').toStdString();
}

struct Case {
    const char* name;
    QByteArray file;
    const char* from;
    const char* to;
    std::string expected;
};

// Every case runs for a user in New York and one in Berlin: a time in a zone is the same instant
// for both.
class IcalTimes : public ::testing::TestWithParam<const char*> {
protected:
    QTimeZone user() const { return QTimeZone(GetParam()); }

    void check(const std::vector<Case>& cases)
    {
        for (const Case& c : cases)
            EXPECT_EQ(occurrences(c.file, user(), c.from, c.to), c.expected) << c.name;
    }
};

TEST_P(IcalTimes, ATimeInAZoneOnlyTheFileNamesIsReadAtItsInstant)
{
    check({
        { "a Windows zone name with the VTIMEZONE Outlook writes",
            calendarOf(zone("W. Europe Standard Time", kOutlookBerlinRules)
                + event("DTSTART;TZID=W. Europe Standard Time:20261216T100000\n"
                        "DTEND;TZID=W. Europe Standard Time:20261216T110000\n")),
            "20261201", "20270101", "20261216T0900Z+60" },
        { "a Windows zone name alone",
            calendarOf(event("DTSTART;TZID=Eastern Standard Time:20260706T100000\nDURATION:PT30M\n")),
            "20260701", "20260801", "20260706T1400Z+30" },
        { "a name of its own, repeating across the change to summer time",
            calendarOf(zone("Office Time", kBerlinRules)
                + event("DTSTART;TZID=Office Time:20260316T100000\nDTEND;TZID=Office Time:20260316T110000\n"
                        "RRULE:FREQ=WEEKLY;COUNT=4\n")),
            "20260301", "20260501", "20260316T0900Z+60 20260323T0900Z+60 20260330T0800Z+60 20260406T0800Z+60" },
        { "a name of its own with Outlook's rules, in autumn",
            calendarOf(zone("Office Time", kOutlookBerlinRules)
                + event("DTSTART;TZID=Office Time:20261023T100000\nDURATION:PT1H\nRRULE:FREQ=DAILY;COUNT=4\n")),
            "20261001", "20261101", "20261023T0800Z+60 20261024T0800Z+60 20261025T0900Z+60 20261026T0900Z+60" },
        { "a name that reads like a path, with its VTIMEZONE",
            calendarOf(zone("../../../../etc/Berlin", kBerlinRules)
                + event("DTSTART;TZID=../../../../etc/Berlin:20261216T100000\nDURATION:PT1H\n")),
            "20261201", "20270101", "20261216T0900Z+60" },
        { "a zone of the system keeps its own rules over the file's",
            calendarOf(zone("Europe/Berlin", "BEGIN:STANDARD\nDTSTART:19700101T000000\nTZOFFSETFROM:+0500\nTZOFFSETTO:+0500\n"
                                             "END:STANDARD\n")
                + event("DTSTART;TZID=Europe/Berlin:20261216T100000\nDURATION:PT1H\n")),
            "20261201", "20270101", "20261216T0900Z+60" },
    });
}

TEST_P(IcalTimes, AnUnknownZoneWithoutAVtimezoneIsFloating)
{
    const QByteArray file = calendarOf(event("DTSTART;TZID=Office Time:20261216T100000\nDURATION:PT1H\n"));
    const QDateTime local(QDate(2026, 12, 16), QTime(10, 0), user());
    EXPECT_EQ(occurrences(file, user(), "20261201", "20270101"),
        (local.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmm'Z'")) + "+60").toStdString());
}

// A time that the change to summer time skips is read with the offset from before it; one that
// the change back repeats is its first instant.
TEST_P(IcalTimes, TimesThatAChangeOfClocksSkipsOrRepeats)
{
    check({
        { "a weekly series that meets the gap keeps every occurrence",
            calendarOf(event("DTSTART;TZID=Europe/Berlin:20260322T023000\nDTEND;TZID=Europe/Berlin:20260322T033000\n"
                             "RRULE:FREQ=WEEKLY;COUNT=3\n")),
            "20260301", "20260501", "20260322T0130Z+60 20260329T0130Z+60 20260405T0030Z+60" },
        { "an exception in the gap removes that occurrence",
            calendarOf(event("DTSTART;TZID=Europe/Berlin:20260322T023000\nDURATION:PT1H\nRRULE:FREQ=WEEKLY;COUNT=3\n"
                             "EXDATE;TZID=Europe/Berlin:20260329T023000\n")),
            "20260301", "20260501", "20260322T0130Z+60 20260405T0030Z+60" },
        { "a single event in the gap",
            calendarOf(event("DTSTART;TZID=Europe/Berlin:20260329T023000\nDURATION:PT1H\n")),
            "20260301", "20260501", "20260329T0130Z+60" },
        { "a single event in New York's gap",
            calendarOf(event("DTSTART;TZID=America/New_York:20260308T023000\nDURATION:PT1H\n")),
            "20260301", "20260401", "20260308T0730Z+60" },
        { "a time the change back repeats",
            calendarOf(event("DTSTART;TZID=Europe/Berlin:20261025T023000\nDURATION:PT1H\n")),
            "20261001", "20261101", "20261025T0030Z+60" },
        { "the gap of a zone the file defines",
            calendarOf(zone("Office Time", kBerlinRules) + event("DTSTART;TZID=Office Time:20260329T023000\nDURATION:PT1H\n")),
            "20260301", "20260501", "20260329T0130Z+60" },
        { "the repeated hour of a zone the file defines",
            calendarOf(zone("Office Time", kBerlinRules) + event("DTSTART;TZID=Office Time:20261025T023000\nDURATION:PT1H\n")),
            "20261001", "20261101", "20261025T0030Z+60" },
    });
}

TEST_P(IcalTimes, AFloatingTimeInTheUsersGapIsReadWithTheOffsetBeforeIt)
{
    const bool berlin = QByteArray(GetParam()) == "Europe/Berlin";
    const QByteArray file = calendarOf(
        event(berlin ? "DTSTART:20260329T023000\nDURATION:PT1H\n" : "DTSTART:20260308T023000\nDURATION:PT1H\n"));
    EXPECT_EQ(occurrences(file, user(), "20260301", "20260401"), berlin ? "20260329T0130Z+60" : "20260308T0730Z+60");
}

TEST_P(IcalTimes, RdatePeriodsAreOccurrencesWithTheirOwnEnd)
{
    check({
        { "periods with an end, with a length, and in a zone",
            calendarOf(event("DTSTART:20260323T120000Z\nDTEND:20260323T123000Z\n"
                             "RDATE;VALUE=PERIOD:20260325T090000Z/20260325T100000Z,20260326T090000Z/PT2H\n"
                             "RDATE;TZID=Europe/Berlin;VALUE=PERIOD:20260327T100000/20260327T113000\n"
                             "RDATE:20260328T120000Z\n")),
            "20260301", "20260401",
            "20260323T1200Z+30 20260325T0900Z+60 20260326T0900Z+120 20260327T0900Z+90 20260328T1200Z+30" },
        { "a period that began before the range and still runs",
            calendarOf(event("DTSTART:20260301T120000Z\nDURATION:PT30M\nRDATE;VALUE=PERIOD:20260331T220000Z/PT4H\n")),
            "20260401", "20260402", "20260331T2200Z+240" },
        { "a period beside an excluded date",
            calendarOf(event("DTSTART:20260323T120000Z\nDURATION:PT30M\nRRULE:FREQ=DAILY;COUNT=3\n"
                             "EXDATE:20260324T120000Z\nRDATE;VALUE=PERIOD:20260324T150000Z/PT1H\n")),
            "20260301", "20260401", "20260323T1200Z+30 20260324T1500Z+60 20260325T1200Z+30" },
    });
}

// A series of days ends on the day UNTIL names, wherever the user is.
TEST_P(IcalTimes, ASeriesOfDaysEndsOnTheDayOfAUtcUntil)
{
    const QByteArray file = calendarOf(event("DTSTART;VALUE=DATE:20240301\nDTEND;VALUE=DATE:20240302\n"
                                             "RRULE:FREQ=DAILY;UNTIL=20240305T000000Z\n"));
    QList<EventStore::Event> events;
    QList<platform::Ical::CutShort> cutShort;
    ParsedFile::parse(file, user(), QStringLiteral("event"))
        ->occurrences(QDateTime(QDate(2024, 2, 1), QTime(0, 0), Qt::UTC), QDateTime(QDate(2024, 4, 1), QTime(0, 0), Qt::UTC),
            QString(), events, cutShort);
    QStringList days;
    for (const EventStore::Event& e : events) {
        EXPECT_TRUE(e.allDay);
        EXPECT_EQ(e.end, e.start.toTimeZone(user()).date().addDays(1).startOfDay(user()));
        days << e.start.toTimeZone(user()).date().toString(Qt::ISODate);
    }
    days.sort();
    EXPECT_EQ(days.join(' ').toStdString(), "2024-03-01 2024-03-02 2024-03-03 2024-03-04 2024-03-05");
}

TEST_P(IcalTimes, DueTimesOfToDosInTheZonesTheFileNames)
{
    const QByteArray file = calendarOf(zone("Office Time", kBerlinRules)
        + "BEGIN:VTODO\nUID:windows\nDUE;TZID=W. Europe Standard Time:20261216T100000\nEND:VTODO\n"
          "BEGIN:VTODO\nUID:own\nDUE;TZID=Office Time:20261216T100000\nEND:VTODO\n"
          "BEGIN:VTODO\nUID:gap\nDUE;TZID=Europe/Berlin:20260329T023000\nEND:VTODO\n"
          "BEGIN:VTODO\nUID:unknown\nDUE;TZID=Nowhere:20261216T100000\nEND:VTODO\n");
    const auto parsed = ParsedFile::parse(file, user(), QStringLiteral("todos"));
    QHash<QString, EventStore::DueComponents> due;
    for (const auto& todo : parsed->todos())
        if (todo.due)
            due.insert(todo.uid, *todo.due);
    ASSERT_EQ(due.size(), 4);
    const auto instant = [](const EventStore::DueComponents& d) {
        return d.time && d.zone ? QDateTime(d.date, *d.time, *d.zone).toUTC() : QDateTime();
    };
    EXPECT_EQ(due["windows"].zone.value_or(QTimeZone()).id(), QByteArray("Europe/Berlin"));
    EXPECT_EQ(instant(due["windows"]), utc("20261216T0900"));
    EXPECT_EQ(instant(due["own"]), utc("20261216T0900"));
    EXPECT_EQ(instant(due["gap"]), utc("20260329T0130"));
    // Floating: the user's own 10:00.
    EXPECT_FALSE(due["unknown"].zone);
    EXPECT_EQ(due["unknown"].time, QTime(10, 0));
}

INSTANTIATE_TEST_SUITE_P(UserZones, IcalTimes, ::testing::Values("America/New_York", "Europe/Berlin"),
    [](const auto& info) { return QString::fromLatin1(info.param).replace('/', '_').toStdString(); });

} // namespace

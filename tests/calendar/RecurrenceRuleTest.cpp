#include "platform/linux/RecurrenceRule.h"

#include <QDateTime>
#include <QStringList>
#include <gmock/gmock.h>

using platform::Ical::RecurrenceRule;
using platform::Ical::WallTime;

namespace {

WallTime wall(const char* text)
{
    const QDateTime t = QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyyMMdd'T'HHmmss"));
    if (t.isValid())
        return WallTime::of(t.date(), t.time());
    return WallTime::of(QDate::fromString(QString::fromLatin1(text), QStringLiteral("yyyyMMdd")));
}

QString text(const WallTime& t)
{
    return QDateTime(t.date(), t.time()).toString(QStringLiteral("yyyyMMdd'T'HHmmss"));
}

struct Walked {
    QStringList times;
    RecurrenceRule::Walk end = RecurrenceRule::Walk::complete;
};

// The recurrence set as a calendar shows it: DTSTART, then the rule's times up to `to`, at most
// `most` of them.
Walked expand(const char* rule, const char* start, const char* to = "20100101T000000", int most = 100,
    std::optional<WallTime> until = std::nullopt, bool dateOnly = false, const char* from = nullptr)
{
    const auto parsed = RecurrenceRule::parse(rule);
    EXPECT_TRUE(parsed) << rule;
    Walked w;
    if (!parsed)
        return w;
    w.times << text(wall(start));
    w.end = parsed->walk(wall(start), dateOnly, until, from ? wall(from) : wall(start), wall(to), 1'000'000, [&](WallTime t) {
        w.times << text(t);
        return w.times.size() < most;
    });
    return w;
}

QStringList at(std::initializer_list<const char*> days, const char* time = "T090000")
{
    QStringList out;
    for (const char* d : days)
        out << QString::fromLatin1(d) + QString::fromLatin1(time);
    return out;
}

struct Case {
    const char* name;
    const char* rule;
    const char* start;
    QStringList expected;
    int most = 100;
    const char* until = nullptr;
};

} // namespace

// The examples of the iCalendar standard, on the wall clock of their zone.
TEST(RecurrenceRuleTest, WalksTheStandardsExamples)
{
    const Case cases[] = {
        { "daily, 10 times", "FREQ=DAILY;COUNT=10", "19970902T090000",
            at({ "19970902", "19970903", "19970904", "19970905", "19970906", "19970907", "19970908", "19970909", "19970910",
                "19970911" }) },
        { "every 10 days, 5 times", "FREQ=DAILY;INTERVAL=10;COUNT=5", "19970902T090000",
            at({ "19970902", "19970912", "19970922", "19971002", "19971012" }) },
        { "every other day", "FREQ=DAILY;INTERVAL=2", "19970902T090000", at({ "19970902", "19970904", "19970906" }), 3 },
        { "every day in January for 3 years", "FREQ=YEARLY;BYMONTH=1;BYDAY=SU,MO,TU,WE,TH,FR,SA", "19980101T090000",
            at({ "19980101", "19980102", "19980103" }), 3 },
        { "weekly, 10 times", "FREQ=WEEKLY;COUNT=10", "19970902T090000",
            at({ "19970902", "19970909", "19970916", "19970923", "19970930", "19971007", "19971014", "19971021", "19971028",
                "19971104" }) },
        { "Tuesdays and Thursdays for five weeks", "FREQ=WEEKLY;COUNT=10;WKST=SU;BYDAY=TU,TH", "19970902T090000",
            at({ "19970902", "19970904", "19970909", "19970911", "19970916", "19970918", "19970923", "19970925", "19970930",
                "19971002" }) },
        { "every other week on Monday, Wednesday and Friday", "FREQ=WEEKLY;INTERVAL=2;WKST=SU;BYDAY=MO,WE,FR",
            "19970901T090000",
            at({ "19970901", "19970903", "19970905", "19970915", "19970917", "19970919", "19970929", "19971001", "19971003",
                "19971013", "19971015", "19971017", "19971027", "19971029", "19971031", "19971110", "19971112", "19971114",
                "19971124", "19971126", "19971128", "19971208", "19971210", "19971212", "19971222" }),
            100, "19971224T000000" },
        { "every other week on Tuesday and Thursday, 8 times", "FREQ=WEEKLY;INTERVAL=2;COUNT=8;WKST=SU;BYDAY=TU,TH",
            "19970902T090000",
            at({ "19970902", "19970904", "19970916", "19970918", "19970930", "19971002", "19971014", "19971016" }) },
        { "first Friday, 10 times", "FREQ=MONTHLY;COUNT=10;BYDAY=1FR", "19970905T090000",
            at({ "19970905", "19971003", "19971107", "19971205", "19980102", "19980206", "19980306", "19980403", "19980501",
                "19980605" }) },
        { "every other month on the first and last Sunday", "FREQ=MONTHLY;INTERVAL=2;COUNT=10;BYDAY=1SU,-1SU",
            "19970907T090000",
            at({ "19970907", "19970928", "19971102", "19971130", "19980104", "19980125", "19980301", "19980329", "19980503",
                "19980531" }) },
        { "second-to-last Monday", "FREQ=MONTHLY;COUNT=6;BYDAY=-2MO", "19970922T090000",
            at({ "19970922", "19971020", "19971117", "19971222", "19980119", "19980216" }) },
        { "third-to-last day", "FREQ=MONTHLY;BYMONTHDAY=-3", "19970928T090000",
            at({ "19970928", "19971029", "19971128", "19971229", "19980129", "19980226" }), 6 },
        { "the 2nd and 15th, 10 times", "FREQ=MONTHLY;COUNT=10;BYMONTHDAY=2,15", "19970902T090000",
            at({ "19970902", "19970915", "19971002", "19971015", "19971102", "19971115", "19971202", "19971215", "19980102",
                "19980115" }) },
        { "first and last day, 10 times", "FREQ=MONTHLY;COUNT=10;BYMONTHDAY=1,-1", "19970930T090000",
            at({ "19970930", "19971001", "19971031", "19971101", "19971130", "19971201", "19971231", "19980101", "19980131",
                "19980201" }) },
        { "every 18 months on the 10th to 15th", "FREQ=MONTHLY;INTERVAL=18;COUNT=10;BYMONTHDAY=10,11,12,13,14,15",
            "19970910T090000",
            at({ "19970910", "19970911", "19970912", "19970913", "19970914", "19970915", "19990310", "19990311", "19990312",
                "19990313" }) },
        { "every Tuesday, every other month", "FREQ=MONTHLY;INTERVAL=2;BYDAY=TU", "19970902T090000",
            at({ "19970902", "19970909", "19970916", "19970923", "19970930", "19971104", "19971111", "19971118",
                "19971125", "19980106" }),
            10 },
        { "June and July, 10 times", "FREQ=YEARLY;COUNT=10;BYMONTH=6,7", "19970610T090000",
            at({ "19970610", "19970710", "19980610", "19980710", "19990610", "19990710", "20000610", "20000710", "20010610",
                "20010710" }) },
        { "every other year in the first quarter", "FREQ=YEARLY;INTERVAL=2;COUNT=10;BYMONTH=1,2,3", "19970310T090000",
            at({ "19970310", "19990110", "19990210", "19990310", "20010110", "20010210", "20010310", "20030110", "20030210",
                "20030310" }) },
        { "every third year on days 1, 100 and 200", "FREQ=YEARLY;INTERVAL=3;COUNT=10;BYYEARDAY=1,100,200",
            "19970101T090000",
            at({ "19970101", "19970410", "19970719", "20000101", "20000409", "20000718", "20030101", "20030410", "20030719",
                "20060101" }) },
        { "every 20th Monday of the year", "FREQ=YEARLY;BYDAY=20MO", "19970519T090000",
            at({ "19970519", "19980518", "19990517" }), 3 },
        { "Monday of week 20", "FREQ=YEARLY;BYWEEKNO=20;BYDAY=MO", "19970512T090000",
            at({ "19970512", "19980511", "19990517" }), 3 },
        { "every Thursday in March", "FREQ=YEARLY;BYMONTH=3;BYDAY=TH", "19970313T090000",
            at({ "19970313", "19970320", "19970327", "19980305", "19980312", "19980319", "19980326", "19990304" }), 8 },
        { "every Friday the 13th", "FREQ=MONTHLY;BYDAY=FR;BYMONTHDAY=13", "19970902T090000",
            at({ "19970902", "19980213", "19980313", "19981113", "19990813", "20001013" }), 6 },
        { "the first Saturday after the first Sunday", "FREQ=MONTHLY;BYDAY=SA;BYMONTHDAY=7,8,9,10,11,12,13",
            "19970913T090000", at({ "19970913", "19971011", "19971108", "19971213", "19980110", "19980207" }), 6 },
        { "election day", "FREQ=YEARLY;INTERVAL=4;BYMONTH=11;BYDAY=TU;BYMONTHDAY=2,3,4,5,6,7,8", "19961105T090000",
            at({ "19961105", "20001107", "20041102" }), 3 },
        { "third Tuesday, Wednesday or Thursday", "FREQ=MONTHLY;COUNT=3;BYDAY=TU,WE,TH;BYSETPOS=3", "19970904T090000",
            at({ "19970904", "19971007", "19971106" }) },
        { "second-to-last weekday", "FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-2", "19970929T090000",
            at({ "19970929", "19971030", "19971127", "19971230", "19980129", "19980226", "19980330" }), 7 },
        { "every 3 hours until 17:00", "FREQ=HOURLY;INTERVAL=3", "19970902T090000",
            { "19970902T090000", "19970902T120000", "19970902T150000" }, 100, "19970902T170000" },
        { "every 15 minutes, 6 times", "FREQ=MINUTELY;INTERVAL=15;COUNT=6", "19970902T090000",
            { "19970902T090000", "19970902T091500", "19970902T093000", "19970902T094500", "19970902T100000",
                "19970902T101500" } },
        { "every hour and a half, 4 times", "FREQ=MINUTELY;INTERVAL=90;COUNT=4", "19970902T090000",
            { "19970902T090000", "19970902T103000", "19970902T120000", "19970902T133000" } },
        { "weeks from Monday", "FREQ=WEEKLY;INTERVAL=2;COUNT=4;BYDAY=TU,SU;WKST=MO", "19970805T090000",
            at({ "19970805", "19970810", "19970819", "19970824" }) },
        { "weeks from Sunday", "FREQ=WEEKLY;INTERVAL=2;COUNT=4;BYDAY=TU,SU;WKST=SU", "19970805T090000",
            at({ "19970805", "19970817", "19970819", "19970831" }) },
        { "a 30th that February lacks", "FREQ=MONTHLY;BYMONTHDAY=15,30;COUNT=5", "20070115T090000",
            at({ "20070115", "20070130", "20070215", "20070315", "20070330" }) },
    };
    for (const Case& c : cases) {
        const auto w = expand(c.rule, c.start, "20100101T000000", c.most, c.until ? std::optional(wall(c.until)) : std::nullopt);
        EXPECT_EQ(w.times, c.expected) << c.name;
    }
}

TEST(RecurrenceRuleTest, SpellingsOtherProgramsWriteAndRulesItCannotFollow)
{
    // Lower case, spaces after commas, a plus sign and a leap second are read.
    EXPECT_EQ(expand("freq=weekly;byday=MO, +1FR;count=3", "20240101T100000", "20300101T000000").times,
        QStringList({ "20240101T100000", "20240105T100000", "20240108T100000" }));
    EXPECT_EQ(expand("FREQ=MINUTELY;BYSECOND=60,5;COUNT=2", "20240101T100005", "20300101T000000").times,
        QStringList({ "20240101T100005", "20240101T100105" }));
    for (const char* bad : { "", "COUNT=5", "FREQ=FORTNIGHTLY", "FREQ=DAILY;INTERVAL=0", "FREQ=DAILY;COUNT=-1",
             "FREQ=DAILY;BYMONTH=13", "FREQ=DAILY;BYHOUR=24", "FREQ=MONTHLY;BYMONTHDAY=0", "FREQ=WEEKLY;BYDAY=XX",
             "FREQ=MONTHLY;BYDAY=0MO", "FREQ=DAILY;UNTIL=2024", "FREQ=DAILY;BYSECOND=60", "FREQ=DAILY;INTERVAL",
             "FREQ=YEARLY;RSCALE=HEBREW" })
        EXPECT_FALSE(RecurrenceRule::parse(bad)) << bad;
    const auto until = RecurrenceRule::parse("FREQ=DAILY;UNTIL=20240131T235959Z");
    ASSERT_TRUE(until && until->until());
    EXPECT_EQ(until->until()->date, QDate(2024, 1, 31));
    EXPECT_EQ(until->until()->time, QTime(23, 59, 59));
    EXPECT_TRUE(until->until()->utc);
}

// However the rule reads, a walk stops at the end of the asked range or at its bound of steps,
// and one that yields nothing costs little.
TEST(RecurrenceRuleTest, EveryWalkIsBounded)
{
    // An all-day start with times of day every second: one occurrence per day, found a day at a
    // time; the calendar library's own iterator never returns from its first step on this rule.
    const auto hostile = RecurrenceRule::parse("FREQ=SECONDLY;BYSECOND=1,2,3;BYMINUTE=1;BYHOUR=1");
    ASSERT_TRUE(hostile);
    QStringList days;
    const auto end = hostile->walk(wall("20240110"), true, std::nullopt, wall("20261201"), wall("20261208"), 200,
        [&](WallTime t) {
            days << text(t);
            return true;
        });
    EXPECT_EQ(end, RecurrenceRule::Walk::complete);
    EXPECT_EQ(days,
        QStringList({ "20261201T000000", "20261202T000000", "20261203T000000", "20261204T000000", "20261205T000000",
            "20261206T000000", "20261207T000000" }));

    struct Bounded {
        const char* rule;
        const char* from;
        RecurrenceRule::Walk end;
        int found;
    };
    const Bounded cases[] = {
        // Filters that never meet: nothing, quickly, whatever the frequency.
        { "FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=30", "20261201T000000", RecurrenceRule::Walk::complete, 0 },
        { "FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=30;COUNT=5", "20261201T000000", RecurrenceRule::Walk::complete, 0 },
        { "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30;COUNT=5", "20261201T000000", RecurrenceRule::Walk::complete, 0 },
        { "FREQ=MINUTELY;BYHOUR=0;BYMONTH=2;BYMONTHDAY=29", "20261201T000000", RecurrenceRule::Walk::complete, 0 },
        // Every second of a week: the taker's bound of 500 cuts it short.
        { "FREQ=SECONDLY", "20261201T000000", RecurrenceRule::Walk::cutShort, 500 },
        // Counting a billion seconds from 2020 up to the range: the walk's bound cuts it short.
        { "FREQ=SECONDLY;COUNT=1000000000", "20261201T000000", RecurrenceRule::Walk::cutShort, 0 },
    };
    for (const Bounded& c : cases) {
        const auto rule = RecurrenceRule::parse(c.rule);
        ASSERT_TRUE(rule) << c.rule;
        int found = 0;
        const auto walked = rule->walk(wall("20200101T000000"), false, std::nullopt, wall(c.from), wall("20261208T000000"),
            200'000, [&](WallTime) { return ++found < 500; });
        EXPECT_EQ(walked, c.end) << c.rule;
        EXPECT_EQ(found, c.found) << c.rule;
    }
}

TEST(RecurrenceRuleTest, ARangeFarFromTheStartIsReachedWithoutWalkingTheYearsBetween)
{
    // A weekly rule from 1990, asked for a week in 2030, with a bound of steps far below the
    // weeks between: without COUNT, nothing before the range matters.
    const auto weekly = RecurrenceRule::parse("FREQ=WEEKLY;BYDAY=MO,TH");
    ASSERT_TRUE(weekly);
    QStringList times;
    EXPECT_EQ(weekly->walk(wall("19900101T083000"), false, std::nullopt, wall("20300101T000000"), wall("20300108T000000"),
                  100,
                  [&](WallTime t) {
                      times << text(t);
                      return true;
                  }),
        RecurrenceRule::Walk::complete);
    EXPECT_EQ(times, QStringList({ "20300103T083000", "20300107T083000" }));
    // An all-day yearly rule on 29 February only in leap years.
    EXPECT_EQ(expand("FREQ=YEARLY", "20240229", "20330101", 100, std::nullopt, true).times,
        QStringList({ "20240229T000000", "20280229T000000", "20320229T000000" }));
}

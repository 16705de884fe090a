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
    qint64 steps = 1'000'000;
    w.end = parsed->walk(wall(start), dateOnly, until, from ? wall(from) : wall(start), wall(to), steps, [&](WallTime t) {
        w.times << text(t);
        return w.times.size() < most;
    });
    return w;
}

} // namespace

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
    qint64 steps = 200;
    const auto end = hostile->walk(wall("20240110"), true, std::nullopt, wall("20261201"), wall("20261208"), steps,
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
        // Every second of a week: the taker's bound of 500 stops it.
        { "FREQ=SECONDLY", "20261201T000000", RecurrenceRule::Walk::stopped, 500 },
        // Counting a billion seconds from 2020 up to the range: the walk's bound cuts it short.
        { "FREQ=SECONDLY;COUNT=1000000000", "20261201T000000", RecurrenceRule::Walk::outOfSteps, 0 },
    };
    for (const Bounded& c : cases) {
        const auto rule = RecurrenceRule::parse(c.rule);
        ASSERT_TRUE(rule) << c.rule;
        int found = 0;
        qint64 steps = 200'000;
        const auto walked = rule->walk(wall("20200101T000000"), false, std::nullopt, wall(c.from), wall("20261208T000000"),
            steps, [&](WallTime) { return ++found < 500; });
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
    qint64 steps = 100;
    EXPECT_EQ(weekly->walk(wall("19900101T083000"), false, std::nullopt, wall("20300101T000000"), wall("20300108T000000"),
                  steps,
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

// Every candidate time a walk looks at is paid for, not only its periods and days: a rule that
// tries 3,600 times in each hour spends its steps and stops, and the walk says so. A rule whose
// filters never meet costs a step or two a day and is walked to the end.
TEST(RecurrenceRuleTest, EveryCandidateTimeCostsAStep)
{
    QByteArray minutes, seconds;
    for (int i = 0; i < 60; ++i) {
        minutes += (i ? "," : "") + QByteArray::number(i);
        seconds += (i ? "," : "") + QByteArray::number(i);
    }
    const QByteArray everySecond = "FREQ=HOURLY;BYMINUTE=" + minutes + ";BYSECOND=" + seconds;
    struct Bounded {
        const char* name;
        QByteArray rule;
        const char* start;
        const char* from;
        const char* to;
        qint64 steps;
        RecurrenceRule::Walk end;
        int found;
    };
    const Bounded cases[] = {
        { "counted from 1970, a week of 2026 asked", everySecond + ";COUNT=2147483647", "19700101T000000", "20260301T000000",
            "20260308T000000", 1'000'000, RecurrenceRule::Walk::outOfSteps, 0 },
        { "one hour, fewer steps than candidates", everySecond, "20260301T000000", "20260301T000000", "20260301T010000", 3000,
            RecurrenceRule::Walk::outOfSteps, 0 },
        { "one hour, steps enough", everySecond, "20260301T000000", "20260301T000000", "20260301T010000", 100'000,
            RecurrenceRule::Walk::complete, 3599 },
        { "never occurs, counted from 1970", "FREQ=DAILY;BYMONTH=2;BYMONTHDAY=31;COUNT=5", "19700101T000000",
            "20260301T000000", "20260308T000000", 1'000'000, RecurrenceRule::Walk::complete, 0 },
        { "never occurs, every second", "FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=31;COUNT=5", "19700101T000000", "20260301T000000",
            "20260308T000000", 1'000'000, RecurrenceRule::Walk::complete, 0 },
    };
    for (const Bounded& c : cases) {
        const auto rule = RecurrenceRule::parse(c.rule);
        ASSERT_TRUE(rule) << c.name;
        int found = 0;
        qint64 steps = c.steps;
        const auto end
            = rule->walk(wall(c.start), false, std::nullopt, wall(c.from), wall(c.to), steps, [&](WallTime) { return ++found > 0; });
        EXPECT_EQ(end, c.end) << c.name;
        EXPECT_EQ(found, c.found) << c.name;
        if (end == RecurrenceRule::Walk::outOfSteps)
            EXPECT_EQ(steps, 0) << c.name << ": the steps left";
        else
            EXPECT_GT(steps, 0) << c.name << ": the steps left";
    }

    // The steps left by one walk are what the next may spend.
    const auto daily = RecurrenceRule::parse("FREQ=DAILY");
    qint64 steps = 1'000'000;
    int found = 0;
    for (int walk = 0; walk < 3; ++walk)
        daily->walk(wall("20260301T090000"), false, std::nullopt, wall("20260301T000000"), wall("20260401T000000"), steps,
            [&](WallTime) { return ++found > 0; });
    EXPECT_EQ(found, 90);
    const qint64 oneWalk = (1'000'000 - steps) / 3;
    EXPECT_GT(oneWalk, 30);
    EXPECT_EQ(1'000'000 - steps, 3 * oneWalk);
}

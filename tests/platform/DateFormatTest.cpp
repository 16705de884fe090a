#include "platform/Calendar.h"
#include "platform/DateFormat.h"

#include <gtest/gtest.h>

using platform::DateFormat::format;

TEST(DateFormatTest, PatternsInFixedZoneAndLocale)
{
    const QTimeZone berlin("Europe/Berlin");
    const QDateTime t(QDate(2026, 3, 14), QTime(13, 5, 9), QTimeZone::utc()); // 14:05:09 in Berlin
    struct Row {
        const char* pattern;
        const char* locale;
        QTimeZone zone;
        const char* expected;
    };
    const Row rows[] = {
        { "EEE d MMM", "en_GB", berlin, "Sat 14 Mar" },
        { "HH:mm", "en_GB", berlin, "14:05" },
        { "h:mm", "en_GB", berlin, "2:05" },
        { "h:mm", "en_US_POSIX", QTimeZone::utc(), "1:05" },
        { "yyyy-MM-dd 'at' HH.mm.ss", "en_US_POSIX", berlin, "2026-03-14 at 14.05.09" },
        { "EEEE", "en_GB", QTimeZone("Pacific/Kiritimati"), "Sunday" },
    };
    for (const Row& r : rows)
        EXPECT_EQ(format(t, r.pattern, r.locale, r.zone), QString(r.expected)) << r.pattern << " " << r.locale;
    // Noon and midnight in 12-hour form.
    EXPECT_EQ(format(QDateTime(QDate(2026, 1, 1), QTime(0, 7), QTimeZone::utc()), "h:mm", "en_GB", QTimeZone::utc()), "12:07");
    EXPECT_EQ(format(QDateTime(QDate(2026, 1, 1), QTime(12, 0), QTimeZone::utc()), "h:mm", "en_GB", QTimeZone::utc()), "12:00");
}

TEST(DateFormatTest, NumbersInLocale)
{
    using platform::DateFormat::formatNumber;
    EXPECT_EQ(formatNumber(1234.5, "en_GB", 2, 2), "1,234.50");
    EXPECT_EQ(formatNumber(1234.5, "de_DE", 0, 1), "1.234,5");
    EXPECT_EQ(formatNumber(1234.5, "en_US_POSIX", 0, 0, false), "1234");
}

TEST(CalendarTest, WeekdaysCountFromSunday)
{
    EXPECT_EQ(platform::Calendar::weekday(QDate(2026, 3, 15)), 1); // Sunday
    EXPECT_EQ(platform::Calendar::weekday(QDate(2026, 3, 14)), 7); // Saturday
    platform::Calendar c;
    c.timeZone = QTimeZone("America/New_York");
    EXPECT_EQ(c.dateOf(QDateTime(QDate(2026, 3, 14), QTime(2, 0), QTimeZone::utc())), QDate(2026, 3, 13));
}

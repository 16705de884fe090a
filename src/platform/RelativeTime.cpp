/*
 * Puts the distance between two times into short localised words. shortText orders the times,
 * counts the calendar months and seconds between them, takes the largest unit that fits at least
 * once, and lets ICU phrase it, the sign telling past from future.
 */
#include "platform/RelativeTime.h"

#include <QDate>
#include <cstdlib>
#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

namespace platform::RelativeTime {

namespace {

// Whole calendar months from a to b (b after a), counting a month only once its day is reached.
qint64 wholeMonths(const QDateTime& a, const QDateTime& b)
{
    // From 31 January to 1 March the months differ by 2, but 31 January plus 2 months is 31 March,
    // past the end, so 1 is returned.
    qint64 months = (b.date().year() - a.date().year()) * 12LL + (b.date().month() - a.date().month());
    if (months > 0 && a.addMonths(int(months)) > b)
        --months;
    return months;
}

} // namespace

QString shortText(const QDateTime& date, const QDateTime& now, const QString& locale)
{
    const bool past = date <= now;
    // Both go to UTC because wholeMonths compares calendar dates, which only match up within one
    // zone.
    const QDateTime from = past ? date.toUTC() : now.toUTC();
    const QDateTime to = past ? now.toUTC() : date.toUTC();
    const qint64 seconds = from.secsTo(to);
    const qint64 months = wholeMonths(from, to);

    double amount = double(seconds);
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    // Integer division drops the remainder: 23 months give 1 year, 13 days give 1 week.
    if (months >= 12) {
        amount = double(months / 12);
        unit = UDAT_REL_UNIT_YEAR;
    } else if (months >= 1) {
        amount = double(months);
        unit = UDAT_REL_UNIT_MONTH;
    } else if (seconds >= 7 * 86400) {
        amount = double(seconds / (7 * 86400));
        unit = UDAT_REL_UNIT_WEEK;
    } else if (seconds >= 86400) {
        amount = double(seconds / 86400);
        unit = UDAT_REL_UNIT_DAY;
    } else if (seconds >= 3600) {
        amount = double(seconds / 3600);
        unit = UDAT_REL_UNIT_HOUR;
    } else if (seconds >= 60) {
        amount = double(seconds / 60);
        unit = UDAT_REL_UNIT_MINUTE;
    }

    UErrorCode status = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter formatter(
        icu::Locale(locale.toUtf8().constData()), nullptr, UDAT_STYLE_SHORT, UDISPCTX_CAPITALIZATION_NONE, status);
    if (U_FAILURE(status))
        return {};
    icu::UnicodeString out;
    formatter.formatNumeric(past ? -amount : amount, unit, out, status);
    if (U_FAILURE(status))
        return {};
    // Both strings are UTF-16, so the units are copied as they are; the length is passed because
    // the buffer need not end in a null.
    return QString(reinterpret_cast<const QChar*>(out.getBuffer()), out.length());
}

} // namespace platform::RelativeTime

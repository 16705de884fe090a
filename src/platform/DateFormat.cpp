/*
 * Formats dates, numbers and spans of time through ICU, with texts converted between Qt and ICU at
 * the edges. Each call makes its own formatter for the locale it is given, so no state is shared
 * between calls. Where ICU reports a failure, the result is an empty string.
 */
#include "platform/DateFormat.h"

#include "platform/Calendar.h"

#include <cmath>
#include <memory>
#include <unicode/decimfmt.h>
#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace platform::DateFormat {

namespace {

icu::UnicodeString toIcu(const QString& s)
{
    return icu::UnicodeString(reinterpret_cast<const char16_t*>(s.utf16()), int32_t(s.size()));
}

QString fromIcu(const icu::UnicodeString& s)
{
    // The ICU buffer need not end in a zero, so the length is passed along.
    return QString(reinterpret_cast<const QChar*>(s.getBuffer()), s.length());
}

} // namespace

QString format(const QDateTime& t, const QString& pattern, const QString& locale, const QTimeZone& zone)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat formatter(toIcu(pattern), icu::Locale(locale.toUtf8().constData()), status);
    if (U_FAILURE(status))
        return {};
    // The formatter takes ownership of the zone. For an identifier ICU does not know,
    // createTimeZone gives a zone that behaves as GMT, not an error.
    formatter.adoptTimeZone(icu::TimeZone::createTimeZone(toIcu(QString::fromUtf8(zone.id()))));
    icu::UnicodeString out;
    formatter.format(UDate(t.toMSecsSinceEpoch()), out);
    return fromIcu(out);
}

QString format(const QDateTime& t, const QString& pattern)
{
    const Calendar c = Calendar::current();
    return format(t, pattern, c.locale, c.timeZone);
}

QString formatNumber(double value, const QString& locale, int minFraction, int maxFraction, bool grouping)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> formatter(
        icu::NumberFormat::createInstance(icu::Locale(locale.toUtf8().constData()), status));
    if (U_FAILURE(status) || !formatter)
        return {};
    formatter->setMinimumFractionDigits(minFraction);
    formatter->setMaximumFractionDigits(maxFraction);
    formatter->setGroupingUsed(grouping);
    icu::UnicodeString out;
    formatter->format(value, out);
    return fromIcu(out);
}

QString formatSignificant(double value, const QString& locale, int maxSignificant)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> formatter(
        icu::NumberFormat::createInstance(icu::Locale(locale.toUtf8().constData()), status));
    // Only DecimalFormat can count significant digits. The cast of a null formatter is null too,
    // so the one check below covers both.
    auto* decimal = dynamic_cast<icu::DecimalFormat*>(formatter.get());
    if (U_FAILURE(status) || !decimal)
        return {};
    // From here the significant digits decide, not the fraction digits: with at most 3, an English
    // locale shows 1234.5 as "1,230".
    decimal->setSignificantDigitsUsed(true);
    decimal->setMinimumSignificantDigits(1);
    decimal->setMaximumSignificantDigits(maxSignificant);
    decimal->setGroupingUsed(true);
    icu::UnicodeString out;
    decimal->format(value, out);
    return fromIcu(out);
}

QString relativeShort(const QDateTime& t, const QDateTime& now, const QString& locale)
{
    // Positive when t lies ahead of now, negative when it has passed; the sign is kept down to the
    // formatter, which picks "in" or "ago" by it.
    const double seconds = double(now.msecsTo(t)) / 1000;
    struct Step {
        double seconds;
        URelativeDateTimeUnit unit;
    };
    // The largest unit that fits at least once, as a calendar reader would say it.
    static constexpr Step steps[] = {
        { 365 * 86400.0, UDAT_REL_UNIT_YEAR },
        { 30 * 86400.0, UDAT_REL_UNIT_MONTH },
        { 7 * 86400.0, UDAT_REL_UNIT_WEEK },
        { 86400.0, UDAT_REL_UNIT_DAY },
        { 3600.0, UDAT_REL_UNIT_HOUR },
        { 60.0, UDAT_REL_UNIT_MINUTE },
    };
    // Stands when not even a minute fits.
    double amount = std::trunc(seconds);
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    // The steps run from largest to smallest, so the first that fits wins. Ten days are less than
    // a month but more than a week: 10 / 7 is cut to 1 week. Cutting goes towards zero, so 90
    // seconds ago is -1 minute, not -2.
    for (const Step& step : steps) {
        if (std::abs(seconds) >= step.seconds) {
            amount = std::trunc(seconds / step.seconds);
            unit = step.unit;
            break;
        }
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter formatter(icu::Locale(locale.toUtf8().constData()), nullptr,
        UDAT_STYLE_SHORT, UDISPCTX_CAPITALIZATION_NONE, status);
    if (U_FAILURE(status))
        return {};
    icu::UnicodeString out;
    // The numeric form keeps to figures ("1 day ago") where the other form may say "yesterday".
    formatter.formatNumeric(amount, unit, out, status);
    if (U_FAILURE(status))
        return {};
    return fromIcu(out);
}

} // namespace platform::DateFormat

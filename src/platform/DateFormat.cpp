#include "platform/DateFormat.h"

#include "platform/Calendar.h"

#include <memory>
#include <unicode/decimfmt.h>
#include <unicode/locid.h>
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
    return QString(reinterpret_cast<const QChar*>(s.getBuffer()), s.length());
}

} // namespace

QString format(const QDateTime& t, const QString& pattern, const QString& locale, const QTimeZone& zone)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat formatter(toIcu(pattern), icu::Locale(locale.toUtf8().constData()), status);
    if (U_FAILURE(status))
        return {};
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

} // namespace platform::DateFormat

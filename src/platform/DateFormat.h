#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

namespace platform::DateFormat {

// Formats t with an ICU date pattern ("EEE d MMM", "h:mm", "yyyy-MM-dd 'at' HH.mm.ss") in a
// locale ("en_GB", "en_US_POSIX") and zone. ICU keeps "h" a 12-hour field, unlike Qt.
QString format(const QDateTime& t, const QString& pattern, const QString& locale, const QTimeZone& zone);

// The same in the user's locale and zone.
QString format(const QDateTime& t, const QString& pattern);

// A decimal number with fixed fraction digits in a locale, with or without grouping.
QString formatNumber(double value, const QString& locale, int minFraction, int maxFraction, bool grouping = true);

// A decimal number with at most maxSignificant significant digits, grouped, in a locale. Both
// number formats round half to even.
QString formatSignificant(double value, const QString& locale, int maxSignificant);

// How long before or after now t is, in the largest whole unit and the locale's short style
// ("5 min. ago", "in 2 hr.").
QString relativeShort(const QDateTime& t, const QDateTime& now, const QString& locale);

} // namespace platform::DateFormat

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

} // namespace platform::DateFormat

#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTimeZone>

namespace platform {

// A calendar the rules are computed in: time zone, first weekday (1 = Sunday … 7 = Saturday)
// and locale identifier (ICU form, for example "en_GB").
struct Calendar {
    QTimeZone timeZone = QTimeZone::utc();
    int firstWeekday = 1;
    QString locale = QStringLiteral("en_US_POSIX");

    // The user's zone, locale and the locale's first weekday.
    static Calendar current();

    QDate dateOf(const QDateTime& t) const;
    QDateTime startOfDay(const QDate& d) const;
    // 1 = Sunday … 7 = Saturday.
    static int weekday(const QDate& d);

    bool operator==(const Calendar&) const = default;
};

} // namespace platform

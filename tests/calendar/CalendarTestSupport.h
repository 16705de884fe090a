#pragma once

#include "platform/Calendar.h"

#include <QDateTime>
#include <QTimeZone>

namespace calendar_test {

inline platform::Calendar calendar(const char* zone = "Europe/London", int firstWeekday = 2, const char* locale = "en_GB")
{
    platform::Calendar c;
    c.timeZone = QTimeZone(zone);
    c.firstWeekday = firstWeekday;
    c.locale = QString::fromLatin1(locale);
    return c;
}

// A wall-clock time in the calendar's zone.
inline QDateTime at(const platform::Calendar& c, int y, int m, int d, int hh = 0, int mm = 0, int ss = 0)
{
    return QDateTime(QDate(y, m, d), QTime(hh, mm, ss), c.timeZone);
}

} // namespace calendar_test

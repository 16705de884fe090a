#pragma once

#include <QDateTime>
#include <QTimeZone>

namespace platform {

// An instant before any real one: "never" for deadlines and last-seen times.
inline QDateTime distantPast()
{
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc());
}

// 1 January 2001, 00:00 UTC: the origin of the stored "seconds since" values.
inline QDateTime referenceDate()
{
    return QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
}

} // namespace platform

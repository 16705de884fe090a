#pragma once

#include <QDateTime>
#include <QString>

namespace platform::RelativeTime {

// How long ago (or from now) date is at now, in the short style of the locale ("5 min. ago",
// "2 days ago"), counted in the largest whole unit from years down to seconds.
QString shortText(const QDateTime& date, const QDateTime& now, const QString& locale);

} // namespace platform::RelativeTime

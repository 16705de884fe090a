/*
 * Turns a moment into a fixed-width day key: 5 March 2024 gives "2024-03-05". The zero padding
 * makes keys sort by date.
 */
#include "productivity/HydrationLogic.h"

namespace HydrationLogic {

QString dayKey(const QDateTime& t, const platform::Calendar& calendar)
{
    const QDate d = calendar.dateOf(t);
    if (!d.isValid())
        return QStringLiteral("0000-00-00");
    return QStringLiteral("%1-%2-%3")
        .arg(d.year(), 4, 10, QChar(u'0'))
        .arg(d.month(), 2, 10, QChar(u'0'))
        .arg(d.day(), 2, 10, QChar(u'0'));
}

} // namespace HydrationLogic

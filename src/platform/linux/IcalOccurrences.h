#pragma once

#include "platform/EventStore.h"
#include "platform/linux/IcalItems.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QTimeZone>

namespace platform::Ical {

// Appends the occurrences of item that overlap [start, end) to out: a single event once, a
// repeating one at each time of its set up to the bounds of IcalItems.h, leaving out the starts
// in overridden (occurrences that events of its own file replace). fallbackId stands in for a
// missing UID; floating times and days are the user's, in local. Says whether the bounds cut a
// repeating event short.
bool appendOccurrences(const EventItem& item, const QSet<qint64>& overridden, const QDateTime& start, const QDateTime& end,
    const QTimeZone& local, const QString& fallbackId, QList<EventStore::Event>& out);

} // namespace platform::Ical

#pragma once

#include "platform/EventStore.h"
#include "platform/linux/IcalItems.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QTimeZone>
#include <optional>

namespace platform::Ical {

// Appends the occurrences of item that overlap [start, end) to out: a single event once, a
// repeating one at each time of its set up to the bounds of IcalItems.h, leaving out the starts
// in overridden (occurrences that events of its own file replace). fallbackId stands in for a
// missing UID; floating times and days are the user's, in local. budget is what the repeating
// events of item's file have left to spend: its rules take at most kMaxStepsPerSeries of its
// steps, and it gives at most kMaxOccurrencesPerSeries of its occurrences. Says which bound, if
// any, cut a repeating event short.
std::optional<CutShort::Bound> appendOccurrences(const EventItem& item, const QSet<qint64>& overridden, const QDateTime& start,
    const QDateTime& end, const QTimeZone& local, const QString& fallbackId, Budget& budget, QList<EventStore::Event>& out);

} // namespace platform::Ical

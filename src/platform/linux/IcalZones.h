#pragma once

#include "platform/linux/IcalFileZone.h"
#include "platform/linux/RecurrenceRule.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QTimeZone>
#include <memory>
#include <optional>
#include <libical/ical.h>

namespace platform::Ical {

// libical fills its table of built-in zones, and the UTC zone that every UTC time points to,
// when first asked, unguarded. Calendar files are read on several threads, so it is filled once
// before any file is read or written; names are never looked up in that table (see FileZones).
void fillLibicalZones();

// On Qt 6.4 every QTimeZone::utc() is a zone object of its own: one is shared.
const QTimeZone& utcZone();

// How a property's wall-clock times map to instants: UTC, a system zone, a zone only the file
// defines, or floating in the user's zone.
struct TimeBasis {
    std::optional<QTimeZone> zone;
    std::shared_ptr<const FileZone> fileZone;
    bool utc = false;
};

// The zones the TZIDs of one file name, each looked up once: a system zone (or Windows name) of
// that name, else the file's own VTIMEZONE of that name, else none (floating).
class FileZones {
public:
    // More VTIMEZONEs of their own than any real file holds.
    static constexpr int kMaxDefinedZones = 16;

    explicit FileZones(icalcomponent* root)
        : m_root(root)
    {
    }

    // The basis of the time t that property p holds.
    TimeBasis basisOf(icalproperty* p, const icaltimetype& t);

private:
    TimeBasis named(const QString& tzid);

    icalcomponent* m_root;
    QHash<QString, TimeBasis> m_named;
    QHash<QString, icalcomponent*> m_definitions;
    bool m_indexed = false;
    int m_defined = 0;
};

// The instant of a property's time, kept in UTC; a day begins in the user's zone (local).
// Invalid when the time is none or no real time.
QDateTime toDateTime(const icaltimetype& t, const TimeBasis& basis, const QTimeZone& local);

// The instant, in UTC, of a wall-clock time in the basis' zone.
QDateTime instantOf(WallTime t, const TimeBasis& basis, const QTimeZone& local);

// The wall clock of instant in the basis' zone, where rules are walked.
WallTime wallOf(const QDateTime& instant, const TimeBasis& basis, const QTimeZone& local);

} // namespace platform::Ical

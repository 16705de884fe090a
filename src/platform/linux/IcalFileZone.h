#pragma once

#include "platform/linux/RecurrenceRule.h"

#include <QtGlobal>
#include <memory>
#include <vector>

struct icalcomponent_impl;

namespace platform::Ical {

// Seconds since the epoch of a wall-clock time read as if it were UTC, and back.
qint64 epochSeconds(WallTime t);
WallTime wallTimeAt(qint64 epochSeconds);

// A zone that a calendar file defines in a VTIMEZONE, for a name that is no zone of the system:
// its changes of offset from 1900 to 2200. Only these are kept, not the file's tree. Its rules
// are walked with our own bounded walker, as a file's text like any other.
class FileZone {
    struct Private {};

public:
    // What reading one zone may spend, over all its rules: a real zone's yearly rules, walked
    // from 1900 to 2200, take some twenty thousand steps.
    static constexpr qint64 kMaxSteps = 100'000;
    static constexpr int kMaxChanges = 5000;

    // None when the VTIMEZONE says no offset. Zones of the same text are read once and shared
    // for as long as a file uses them.
    static std::shared_ptr<const FileZone> of(icalcomponent_impl* vtimezone);

    // Made by of() only; public for make_shared.
    explicit FileZone(Private) { }

    // The offset from UTC in seconds at an instant (seconds since the epoch).
    int offsetAt(qint64 instant) const;

private:
    struct Change {
        qint64 at;
        int offset;
    };
    // In order of time; the first one's offset before it holds before it.
    std::vector<Change> m_changes;
    int m_first = 0;
};

} // namespace platform::Ical

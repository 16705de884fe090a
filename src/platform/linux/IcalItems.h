#pragma once

#include "platform/EventStore.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QVarLengthArray>
#include <memory>
#include <optional>
#include <vector>

namespace platform::Ical {

// What one read may spend on a repeating event: far more occurrences than a real calendar shows
// in a range, and enough steps (periods, days and candidate times looked at, over all its rules)
// to walk a century of daily periods before the range, so only a rule that repeats every few
// seconds, or whose filters almost never match, stops at a bound. The repeating events of one
// file share bounds of their own, so no file costs more than a fraction of a second a read, nor
// more than a few megabytes of occurrences however many series it holds.
constexpr int kMaxOccurrencesPerSeries = 10000;
constexpr qint64 kMaxStepsPerSeries = 1'000'000;
constexpr qint64 kMaxStepsPerFile = 4'000'000;
constexpr qint64 kMaxOccurrencesPerFile = 100'000;

// What the repeating events of a file have left to spend.
struct Budget {
    qint64 steps = kMaxStepsPerFile;
    qint64 occurrences = kMaxOccurrencesPerFile;
};

// What expanding a repeating event takes: its start as written, its rules and its exceptions.
struct Recurrence;

// A VEVENT as read from a file: a single event, the master of a repeating one, or an override of
// one occurrence (RECURRENCE-ID).
struct EventItem {
    // Empty when it is the file's name without ".ics", as sync tools name files: most events
    // then keep no text of their own for it.
    QString uid;
    std::optional<QString> title;
    // Kept and handed out in UTC, which costs no allocation of its own as a time in a zone does
    // (tens of thousands of occurrences are kept for the ranges read last).
    QDateTime start;
    QDateTime end;
    bool allDay = false;
    // Set while it repeats.
    std::shared_ptr<const Recurrence> repeating;
    std::optional<QDateTime> recurrenceId;
};

// A repeating event whose occurrences a bound cut short: by its title (or identifier), and which
// bound.
struct CutShort {
    enum class Bound { occurrences, steps };
    QString title;
    Bound bound = Bound::occurrences;
};

struct TodoItem {
    // Empty when it is the file's name without ".ics", as for events.
    QString uid;
    std::optional<QString> title;
    std::optional<EventStore::DueComponents> due;
    bool done = false;
};

// What a calendar needs of one .ics file to find and expand the events of a range, without the
// file's parsed tree: a large calendar keeps one per file. Floating times are read in localZone.
class ParsedFile {
    struct Private {};

public:
    // stem is the file's name without ".ics". None when the file nests its components deeper than
    // kMaxNesting: nothing of it is read.
    static std::shared_ptr<const ParsedFile> parse(const QByteArray& bytes, const QTimeZone& localZone, const QString& stem);
    // Made by parse() only; public for make_shared, which puts the count beside the file.
    explicit ParsedFile(Private) { }
    ParsedFile(const ParsedFile&) = delete;
    ParsedFile& operator=(const ParsedFile&) = delete;

    const std::vector<TodoItem>& todos() const { return m_todos; }

    // Appends the occurrences of this file's events that overlap [start, end) to out: every
    // single event, and every occurrence of a repeating one up to the bounds above; those the
    // bounds cut short go to cutShort. fallbackId stands in for a missing UID.
    void occurrences(const QDateTime& start, const QDateTime& end, const QString& fallbackId,
        QList<EventStore::Event>& out, QList<CutShort>& cutShort) const;

private:
    QTimeZone m_localZone;
    // Most files hold one event: it lives inside the file's own allocation.
    QVarLengthArray<EventItem, 1> m_events;
    std::vector<TodoItem> m_todos;
};

} // namespace platform::Ical

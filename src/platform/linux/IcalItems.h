#pragma once

#include "platform/EventStore.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <memory>
#include <optional>
#include <vector>

struct icalcomponent_impl;

namespace platform::Ical {

// What expanding a repeating event takes: its start as written, its rules and its exceptions.
struct Recurrence;

// A VEVENT as read from a file: a single event, the master of a repeating one, or an override of
// one occurrence (RECURRENCE-ID).
struct EventItem {
    QString uid;
    std::optional<QString> title;
    // Kept in UTC, which costs no allocation of its own as a time in a zone does; zone is the one
    // the file gave, and the event is handed out in it.
    QDateTime start;
    QDateTime end;
    QTimeZone zone;
    bool allDay = false;
    // Set while it repeats.
    std::shared_ptr<const Recurrence> repeating;
    std::optional<QDateTime> recurrenceId;
};

struct TodoItem {
    QString uid;
    std::optional<QString> title;
    std::optional<EventStore::DueComponents> due;
    bool done = false;
};

// What a calendar needs of one .ics file to find and expand the events of a range, without the
// file's parsed tree: a large calendar keeps one per file. Floating times are read in localZone.
class ParsedFile {
public:
    static std::unique_ptr<ParsedFile> parse(const QByteArray& bytes, const QTimeZone& localZone);
    ~ParsedFile();

    const std::vector<EventItem>& events() const { return m_events; }
    const std::vector<TodoItem>& todos() const { return m_todos; }

    // Appends the occurrences of this file's events that overlap [start, end) to out: every
    // single event, and at most budget occurrences of repeating ones (budget is lowered by them).
    void occurrences(const QDateTime& start, const QDateTime& end, const QString& fallbackId,
        QList<EventStore::Event>& out, int& budget) const;

private:
    ParsedFile() = default;
    // Kept only while a repeating event's times are in a zone that the file itself defines.
    icalcomponent_impl* m_root = nullptr;
    QTimeZone m_localZone;
    std::vector<EventItem> m_events;
    std::vector<TodoItem> m_todos;
};

// The file with the to-do uid marked completed at now, every other line kept; none when the
// bytes cannot be read or hold no such to-do.
std::optional<QByteArray> completed(const QByteArray& bytes, const QString& uid, const QDateTime& now);

// A new calendar file holding one open to-do.
QByteArray newTodo(const QString& uid, const QString& title, const QDateTime& now);

} // namespace platform::Ical

#pragma once

#include "platform/Calendar.h"
#include "productivity/Note.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// The rules of the notes list: derived title and preview, search, order, the edited-time text,
// the move from the single-note settings, and the word count other tools share.
namespace NotesLogic {

// The first non-blank line, cut to 60 characters; "New note" when there is none.
QString title(const QString& body);
// The second non-blank line, cut to 80 characters; empty when there is none.
QString preview(const QString& body);
// Every space-separated query word occurs in the body, ignoring case; an empty query matches.
bool matches(const Note& note, const QString& query);
// The query's search words, folded once for matching many notes.
QStringList searchWords(const QString& query);
bool matchesWords(const QString& body, const QStringList& words);
// Newest first; equal times keep their input order.
QList<Note> sorted(const QList<Note>& notes);
// "just now", "5m ago", "2h ago", "yesterday" or "5 Mar".
QString updatedText(const QDateTime& date, const QDateTime& now, const platform::Calendar& calendar);
// The note made from the older title and content settings; none when both are blank.
std::optional<Note> migrated(const QString& title, const QString& content, const QDateTime& now);
// Runs of characters that are not white space.
qint64 wordCount(const QString& text);

} // namespace NotesLogic

/*
 * Filters notes by requiring each query word to occur in the folded body, in any order. Folded
 * bodies are cached by note id across calls, and the cache is checked against the current bodies
 * as the notes are walked.
 */
#include "productivity/NoteSearch.h"

#include "productivity/NotesLogic.h"
#include "productivity/UnicodeText.h"

#include <QStringMatcher>
#include <algorithm>
#include <vector>

QList<Note> NoteSearch::filter(const QList<Note>& notes, const QString& query)
{
    const QStringList words = NotesLogic::searchWords(query);
    // An empty query returns before the cache is touched, so nothing is folded until a real
    // search.
    if (words.isEmpty())
        return notes;
    std::vector<QStringMatcher> matchers;
    for (const QString& w : words)
        matchers.emplace_back(w);
    QList<Note> out;
    for (const Note& note : notes) {
        auto cached = m_folded.find(note.id);
        // An unchanged body usually still shares its data with the cached copy, so comparing
        // pointers first spares comparing the text.
        if (cached == m_folded.end())
            cached = m_folded.insert(note.id, { note.body, UnicodeText::foldForSearch(note.body) });
        else if (cached->first.constData() != note.body.constData() && cached->first != note.body)
            *cached = { note.body, UnicodeText::foldForSearch(note.body) };
        const QString& folded = cached->second;
        if (std::all_of(matchers.begin(), matchers.end(), [&](const QStringMatcher& m) { return m.indexIn(folded) >= 0; }))
            out.append(note);
    }
    // Deleted notes leave the cache.
    if (m_folded.size() > notes.size()) {
        QHash<QUuid, std::pair<QString, QString>> kept;
        for (const Note& note : notes)
            kept.insert(note.id, m_folded.value(note.id));
        m_folded = std::move(kept);
    }
    return out;
}

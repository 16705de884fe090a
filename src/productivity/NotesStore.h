#pragma once

#include "platform/DelayedSave.h"
#include "platform/JsonFileStore.h"
#include "productivity/Note.h"

#include <QJsonDocument>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>

namespace platform {
class Defaults;
}

// The notes and the selected note. Loaded from notes.json (or made from the older single-note
// settings), written 0.4 s after the first change not saved yet, and at quit when a save is still
// pending: each change hands the file its snapshot at once, so that quitting finds it even while
// the main thread is held.
// Main thread only; the file is read, decoded and written on the file store's thread. Notes made
// while the file is still loading stay on top of the loaded ones, and nothing is written before
// the file has been read.
class NotesStore : public QObject {
    Q_OBJECT
public:
    NotesStore(const QString& filePath, platform::Defaults& defaults, QObject* parent = nullptr);
    ~NotesStore() override; // writes a pending save
    // notes.json in the data folder; made on first use, never destroyed.
    static NotesStore& shared();

    const QList<Note>& notes() const { return m_notes; }
    // Whether the file has been read (or found missing or unreadable).
    bool isLoaded() const { return m_loaded; }
    // Replaces the list order (a re-sorted list); saved with the next change.
    void setNotes(const QList<Note>& notes);
    const std::optional<QUuid>& selectedID() const { return m_selectedID; }
    void setSelectedID(const std::optional<QUuid>& id);
    // The note named by selectedID, if any.
    std::optional<Note> selected() const;

    // Selects the first blank note, or adds an empty one at the top.
    void newNote();
    // Makes body the note's text and its edit time now; nothing when the body is unchanged.
    void update(const QUuid& id, const QString& body);
    // The same for one edit of the body: `removed` characters at position replaced by text, in
    // place, so that a keystroke in a long note copies none of it. Announced by noteEdited alone.
    // False when the span lies outside the body (nothing changes then).
    bool edit(const QUuid& id, qsizetype position, qsizetype removed, const QString& text);
    // Removes the note; a deleted selection moves to the note that followed it. The id is taken
    // by value: callers often pass one that lives in the list being changed.
    void deleteNote(QUuid id);

    // Hands a pending save to the file now and waits until it is written (at quit).
    void flushPendingSave();

signals:
    void notesChanged();
    // One note's body changed through edit(); the list and its order are as they were.
    void noteEdited(const QUuid& id);
    void selectedIDChanged();
    void loadedChanged();

private:
    void finishLoading(const QList<Note>& loaded, const std::optional<Note>& migrated);
    void scheduleSave();
    // Hands a copy of the list, as it is now, to the file, to be written at once.
    void writeSnapshot();
    std::function<QJsonDocument()> snapshot() const;

    platform::JsonFileStore m_file;
    QList<Note> m_notes;
    std::optional<QUuid> m_selectedID;
    platform::DelayedSave m_save;
    bool m_loaded = false;
    bool m_changedWhileLoading = false;
};

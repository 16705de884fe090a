#include "productivity/NotesStore.h"

#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/MainQueue.h"
#include "platform/Paths.h"
#include "productivity/NotesLogic.h"
#include "productivity/UnicodeText.h"

#include <QStringView>

namespace {
constexpr std::chrono::milliseconds kSaveDelay { 400 };
}

NotesStore::NotesStore(const QString& filePath, platform::Defaults& defaults, QObject* parent)
    : QObject(parent)
    , m_file(filePath, QStringLiteral("Notes"))
    , m_save(kSaveDelay, [this] { m_file.commit(); })
{
    // The older settings are read here, on the main thread, for the file's loader to fall back on.
    const QString oldTitle = defaults.stringValue(QStringLiteral("notes_title"), QString());
    const QString oldContent = defaults.stringValue(QStringLiteral("notes_content"), QString());
    const QDateTime now = platform::Clock::currentTime();
    auto done = platform::MainQueue::callbackIn(this, [this](const std::optional<QList<Note>>& notes, const std::optional<Note>& migrated) {
        finishLoading(notes.value_or(QList<Note> {}), migrated);
    });
    m_file.loadInBackground([oldTitle, oldContent, now, done = std::move(done)](const platform::JsonFileStore::LoadResult& loaded) mutable {
        std::optional<QList<Note>> notes;
        if (loaded.status == platform::JsonFileStore::LoadStatus::Loaded)
            notes = Note::decode(loaded.document);
        const bool readable = loaded.status != platform::JsonFileStore::LoadStatus::Loaded || notes;
        std::optional<Note> migrated;
        if (notes)
            notes = NotesLogic::sorted(*notes);
        else
            migrated = NotesLogic::migrated(oldTitle, oldContent, now);
        done(std::move(notes), std::move(migrated));
        return readable;
    });
}

void NotesStore::finishLoading(const QList<Note>& loaded, const std::optional<Note>& migrated)
{
    m_loaded = true;
    // Notes made while loading are the newest: they stay on top.
    if (!loaded.isEmpty() || migrated) {
        m_notes += migrated ? QList<Note> { *migrated } : loaded;
        emit notesChanged();
    }
    if (!m_selectedID && !m_notes.isEmpty())
        setSelectedID(m_notes.first().id);
    // A migrated note is written at once, as are changes made while loading. An unreadable file
    // is moved aside by the file store before this first write.
    if (migrated || m_changedWhileLoading)
        writeSnapshot();
    emit loadedChanged();
}

NotesStore::~NotesStore()
{
    flushPendingSave();
}

NotesStore& NotesStore::shared()
{
    static auto* store = new NotesStore(platform::Paths::dataDir() + QStringLiteral("/notes.json"), platform::Defaults::shared());
    return *store;
}

void NotesStore::setNotes(const QList<Note>& notes)
{
    if (notes == m_notes)
        return;
    m_notes = notes;
    emit notesChanged();
}

void NotesStore::setSelectedID(const std::optional<QUuid>& id)
{
    if (id == m_selectedID)
        return;
    m_selectedID = id;
    emit selectedIDChanged();
}

std::optional<Note> NotesStore::selected() const
{
    if (!m_selectedID)
        return std::nullopt;
    for (const Note& n : m_notes) {
        if (n.id == *m_selectedID)
            return n;
    }
    return std::nullopt;
}

void NotesStore::newNote()
{
    for (const Note& n : m_notes) {
        if (UnicodeText::trimmed(n.body, UnicodeText::BlankSet::WhiteSpaceAndLineBreaks).isEmpty()) {
            setSelectedID(n.id);
            return;
        }
    }
    const Note note { QUuid::createUuid(), QString(), platform::Clock::currentTime() };
    m_notes.prepend(note);
    emit notesChanged();
    setSelectedID(note.id);
    scheduleSave();
}

void NotesStore::update(const QUuid& id, const QString& body)
{
    for (Note& n : m_notes) {
        if (n.id != id)
            continue;
        if (n.body == body)
            return;
        n.body = body;
        n.updated = platform::Clock::currentTime();
        emit notesChanged();
        scheduleSave();
        return;
    }
}

bool NotesStore::edit(const QUuid& id, qsizetype position, qsizetype removed, const QString& text)
{
    for (qsizetype i = 0; i < m_notes.size(); ++i) {
        const Note& found = m_notes.at(i);
        if (found.id != id)
            continue;
        if (position < 0 || removed < 0 || position + removed > found.body.size())
            return false;
        if (removed == text.size() && QStringView(found.body).mid(position, removed) == text)
            return true;
        // The snapshot staged for the file shares the body: taken back first, it is changed in
        // place rather than copied whole. The next one is staged right after.
        m_file.withdraw();
        Note& n = m_notes[i];
        n.body.replace(position, removed, text);
        n.updated = platform::Clock::currentTime();
        emit noteEdited(id);
        scheduleSave();
        return true;
    }
    return false;
}

void NotesStore::deleteNote(QUuid id)
{
    qsizetype position = -1;
    for (qsizetype i = 0; i < m_notes.size(); ++i) {
        if (m_notes.at(i).id == id) {
            position = i;
            break;
        }
    }
    const bool removed = m_notes.removeIf([&](const Note& n) { return n.id == id; }) > 0;
    if (removed)
        emit notesChanged();
    if (m_selectedID == id) {
        std::optional<QUuid> next;
        if (!m_notes.isEmpty()) {
            if (position < 0)
                next = m_notes.first().id;
            else
                next = m_notes.at(std::min(position, m_notes.size() - 1)).id;
        }
        setSelectedID(next);
    }
    scheduleSave();
}

void NotesStore::flushPendingSave()
{
    m_save.cancel();
    m_file.flush();
}

void NotesStore::scheduleSave()
{
    // Nothing may be written before the file has been read.
    if (!m_loaded) {
        m_changedWhileLoading = true;
        return;
    }
    // Staged at once, so that quitting finds the latest notes even when the main thread cannot
    // answer; written when the delay runs out.
    m_file.stage(snapshot());
    m_save.changed();
}

void NotesStore::writeSnapshot()
{
    m_save.cancel();
    m_file.save(snapshot());
}

std::function<QJsonDocument()> NotesStore::snapshot() const
{
    // A shallow copy: the notes' bodies are shared until one of them changes (see edit).
    return [notes = m_notes] { return Note::encode(notes); };
}

#include "productivity/NotesStore.h"

#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/Paths.h"
#include "productivity/NotesLogic.h"
#include "productivity/UnicodeText.h"

#include <QCoreApplication>

namespace {
constexpr int kSaveDelayMs = 400;
}

NotesStore::NotesStore(const QString& filePath, platform::Defaults& defaults, QObject* parent)
    : QObject(parent)
    , m_file(filePath)
{
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(kSaveDelayMs);
    connect(&m_saveTimer, &QTimer::timeout, this, &NotesStore::writeSnapshot);
    if (auto* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &NotesStore::flushPendingSave);

    const auto loaded = m_file.load();
    const auto decoded = loaded.status == platform::JsonFileStore::LoadStatus::Loaded ? Note::decode(loaded.document) : std::nullopt;
    if (decoded) {
        m_notes = NotesLogic::sorted(*decoded);
    } else {
        if (loaded.status == platform::JsonFileStore::LoadStatus::Loaded)
            m_file.markUnreadable();
        // An unreadable file is moved aside by the file store before this first write.
        const auto note = NotesLogic::migrated(defaults.stringValue(QStringLiteral("notes_title"), QString()),
            defaults.stringValue(QStringLiteral("notes_content"), QString()), platform::Clock::currentTime());
        if (note) {
            m_notes = { *note };
            m_file.save(Note::encode(m_notes));
        }
    }
    if (!m_notes.isEmpty())
        m_selectedID = m_notes.first().id;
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
    if (m_saveTimer.isActive()) {
        m_saveTimer.stop();
        writeSnapshot();
    }
    m_file.flush();
}

void NotesStore::scheduleSave()
{
    m_snapshot = m_notes;
    m_saveTimer.start();
}

void NotesStore::writeSnapshot()
{
    m_file.save(Note::encode(m_snapshot));
    emit saveQueued();
}

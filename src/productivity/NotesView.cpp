#include "productivity/NotesView.h"

#include "app/PaintHelpers.h"
#include "app/RoundedFill.h"
#include "app/TileStyle.h"
#include "media/AudioSymbolButton.h"
#include "platform/Calendar.h"
#include "platform/Clock.h"
#include "platform/Icons.h"
#include "platform/RunThenCallback.h"
#include "productivity/NoteList.h"
#include "productivity/PanelText.h"
#include "productivity/NotesLogic.h"
#include "productivity/NotesStore.h"
#include "productivity/WordCounter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QCoreApplication>
#include <QEvent>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <utility>

namespace {

using PaintHelpers::pixelFont;

// A body longer than this is laid out off the main thread: setting it in the editor would hold
// the panel for a moment per megabyte.
constexpr qsizetype kLongNote = 512 * 1024;
using PaintHelpers::white;

const QString kLoadingNote = QStringLiteral("Loading note…");
const QString kTypingKept = QStringLiteral("Loading note… What you type goes in once it is open.");

QLabel* label(const QString& text, const QFont& font, double opacity, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setFont(font);
    PanelText::setColor(l, white(opacity));
    return l;
}

} // namespace

NotesView::NotesView(NotesStore& store, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_words(new WordCounter(
          [this] {
              const auto note = m_store.selected();
              return note ? note->body : QString();
          },
          this))
{
    PanelText::apply(this);
    auto* columns = new QHBoxLayout(this);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(10);

    // List column.
    auto* tile = new TileStyle(0.1, 8, this);
    tile->setFixedSize(170, 250);
    auto* listColumn = new QWidget(tile);
    auto* lc = new QVBoxLayout(listColumn);
    lc->setContentsMargins(12, 12, 12, 12);
    lc->setSpacing(8);

    auto* header = new QHBoxLayout();
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(label(QStringLiteral("NOTES"), pixelFont(font(), 10, QFont::DemiBold), 0.5, listColumn));
    header->addStretch(1);
    m_newButton = new AudioSymbolButton(QStringLiteral("square.and.pencil"), 13, QSize(18, 18), listColumn);
    m_newButton->setToolTip(QStringLiteral("New note"));
    m_newButton->setAccessibleName(QStringLiteral("New note"));
    header->addWidget(m_newButton);
    lc->addLayout(header);

    auto* searchBox = new RoundedFill(PaintHelpers::white(0.08), 7, listColumn);
    auto* sl = new QHBoxLayout(searchBox);
    sl->setContentsMargins(7, 5, 7, 5);
    sl->setSpacing(6);
    auto* glass = new QLabel(searchBox);
    glass->setPixmap(platform::Icons::pixmap(QStringLiteral("magnifyingglass"), 10, white(0.4), devicePixelRatioF()));
    sl->addWidget(glass);
    m_search = new QLineEdit(searchBox);
    m_search->setFrame(false);
    m_search->setPlaceholderText(QStringLiteral("Search"));
    m_search->setFont(pixelFont(font(), 11));
    m_search->setAttribute(Qt::WA_TranslucentBackground);
    QPalette sp = m_search->palette();
    sp.setColor(QPalette::Base, Qt::transparent);
    sp.setColor(QPalette::PlaceholderText, PaintHelpers::faintText());
    m_search->setPalette(sp);
    sl->addWidget(m_search, 1);
    lc->addWidget(searchBox);

    m_emptyList = label(QString(), pixelFont(font(), 11), PaintHelpers::faintText().alphaF(), listColumn);
    m_emptyList->setContentsMargins(0, 6, 0, 0);
    lc->addWidget(m_emptyList);

    m_scroll = new QScrollArea(listColumn);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_list = new NoteList();
    m_scroll->setWidget(m_list);
    m_list->setAutoFillBackground(false);
    lc->addWidget(m_scroll, 1);
    lc->addStretch(0);
    tile->setContent(listColumn);
    columns->addWidget(tile, 0, Qt::AlignTop);

    // Editor column.
    m_editorStack = new QStackedWidget(this);
    m_editorStack->setFixedHeight(182);

    auto* editorPage = new QWidget(m_editorStack);
    auto* ec = new QVBoxLayout(editorPage);
    ec->setContentsMargins(0, 0, 0, 0);
    ec->setSpacing(8);
    m_editor = new QPlainTextEdit(editorPage);
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setFont(pixelFont(font(), 13));
    m_editor->viewport()->setAutoFillBackground(false);
    QPalette ep = m_editor->palette();
    ep.setColor(QPalette::Base, Qt::transparent);
    m_editor->setPalette(ep);
    m_editor->installEventFilter(this);
    ec->addWidget(m_editor, 1);
    auto* footerRow = new QHBoxLayout();
    m_footer = label(QString(), pixelFont(font(), 9), 0.4, editorPage);
    footerRow->addWidget(m_footer);
    footerRow->addStretch(1);
    m_deleteButton = new AudioSymbolButton(QStringLiteral("trash"), 12, QSize(18, 18), editorPage);
    m_deleteButton->setGlyphColor(white(0.5));
    m_deleteButton->setToolTip(QStringLiteral("Delete note"));
    m_deleteButton->setAccessibleName(QStringLiteral("Delete note"));
    footerRow->addWidget(m_deleteButton);
    ec->addLayout(footerRow);
    m_editorStack->addWidget(editorPage);

    auto* emptyPage = new QWidget(m_editorStack);
    auto* ep2 = new QVBoxLayout(emptyPage);
    ep2->setSpacing(8);
    ep2->addStretch(1);
    auto* noteIcon = new QLabel(emptyPage);
    noteIcon->setPixmap(platform::Icons::pixmap(QStringLiteral("note.text"), 22, white(0.3), devicePixelRatioF()));
    ep2->addWidget(noteIcon, 0, Qt::AlignHCenter);
    ep2->addWidget(label(QStringLiteral("Select a note or start a new one."), pixelFont(font(), 11), 0.5, emptyPage), 0, Qt::AlignHCenter);
    m_emptyNew = new QPushButton(QStringLiteral("New note"), emptyPage);
    m_emptyNew->setFont(pixelFont(font(), 11));
    m_emptyNew->setCursor(Qt::PointingHandCursor);
    ep2->addWidget(m_emptyNew, 0, Qt::AlignHCenter);
    ep2->addStretch(1);
    m_editorStack->addWidget(emptyPage);
    columns->addWidget(m_editorStack, 1, Qt::AlignTop);

    // A new note is for typing in: the caret goes to it.
    connect(m_newButton, &QAbstractButton::clicked, this, [this] {
        sortThen([this] { m_store.newNote(); });
        m_editor->setFocus(Qt::OtherFocusReason);
    });
    connect(m_emptyNew, &QPushButton::clicked, this, [this] {
        m_store.newNote();
        m_editor->setFocus(Qt::OtherFocusReason);
    });
    connect(m_deleteButton, &QAbstractButton::clicked, this, [this] {
        if (const auto note = m_store.selected())
            m_store.deleteNote(note->id);
    });
    connect(m_list, &NoteList::noteClicked, this, [this](const QUuid& id) { sortThen([this, id] { m_store.setSelectedID(id); }); });
    connect(m_search, &QLineEdit::textChanged, this, &NotesView::refreshList);
    connect(m_editor->document(), &QTextDocument::contentsChange, this, &NotesView::followEdit);
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        if (m_loading || !m_shownId)
            return;
        m_words->textChanged();
    });
    connect(m_words, &WordCounter::counted, this, &NotesView::refreshFooter);
    connect(&m_store, &NotesStore::notesChanged, this, [this] {
        refreshList();
        refreshFooter();
    });
    connect(&m_store, &NotesStore::noteEdited, this, [this](const QUuid& id) {
        // A search may now match the note or no longer: the list is filtered again then.
        if (!m_search->text().trimmed().isEmpty()) {
            refreshList();
        } else {
            for (const Note& note : m_store.notes()) {
                if (note.id == id)
                    m_list->updateNote(note);
            }
        }
        refreshFooter();
    });
    connect(&m_store, &NotesStore::loadedChanged, this, &NotesView::refreshList);
    connect(&m_store, &NotesStore::selectedIDChanged, this, [this] {
        reloadDraft();
        refreshList();
    });

    reloadDraft();
    refreshList();
}

bool NotesView::editorShown() const
{
    return m_editorStack->currentIndex() == 0;
}

void NotesView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    reloadDraft();
}

void NotesView::reloadDraft()
{
    const auto note = m_store.selected();
    m_editorStack->setCurrentIndex(note ? 0 : 1);
    const std::optional<QUuid> shownBefore = m_shownId;
    m_shownId = note ? std::optional<QUuid>(note->id) : std::nullopt;
    const QString body = note ? note->body : QString();
    // The editor holds the note already when it was the one shown and every edit since went in.
    const bool held = note && shownBefore == note->id && m_inStep && body.size() == m_editor->document()->characterCount() - 1;
    if (note && m_preparing == note->id)
        return;
    // Keys typed for a long note that is no longer the one chosen have nowhere to go.
    m_typedWhileLoading.clear();
    if (!held && body.size() > kLongNote) {
        prepareLongNote(note->id, body);
    } else if (!held) {
        m_preparing.reset();
        ++m_preparation;
        m_editor->setPlaceholderText(QString());
        m_editor->setReadOnly(false);
        // Loading a note is not an edit of it.
        m_loading = true;
        m_editor->setPlainText(body);
        m_loading = false;
        // The editor gives every line break back as a line feed: a body with others is written
        // whole at its first edit.
        m_inStep = m_editor->toPlainText() == body;
    }
    // Another note's count is never shown for this one, nor a count of nothing while it loads.
    if (shownBefore != m_shownId)
        m_words->restart();
    else
        m_words->textChanged();
    refreshFooter();
}

void NotesView::prepareLongNote(const QUuid& id, const QString& body)
{
    m_preparing = id;
    const quint64 preparation = ++m_preparation;
    m_loading = true;
    m_editor->clear();
    m_loading = false;
    m_inStep = false;
    m_editor->setReadOnly(true);
    m_editor->setPlaceholderText(kLoadingNote);
    platform::runThenCallback(
        [body, font = m_editor->font()] {
            auto* document = new QTextDocument;
            document->setDocumentLayout(new QPlainTextDocumentLayout(document));
            document->setDefaultFont(font);
            document->setUndoRedoEnabled(false);
            document->setPlainText(body);
            document->setUndoRedoEnabled(true);
            const bool inStep = document->toPlainText() == body;
            // Handed to the main thread, where the editor lives; deleted there too.
            document->moveToThread(QCoreApplication::instance()->thread());
            return std::pair { std::shared_ptr<QTextDocument>(document, [](QTextDocument* d) { d->deleteLater(); }), inStep };
        },
        this,
        [this, preparation](const std::pair<std::shared_ptr<QTextDocument>, bool>& prepared) {
            // Another note was chosen meanwhile: this one is no longer shown.
            if (preparation != m_preparation)
                return;
            showPrepared(prepared.first, prepared.second);
        });
}

void NotesView::showPrepared(std::shared_ptr<QTextDocument> document, bool inStep)
{
    m_preparing.reset();
    disconnect(m_editor->document(), &QTextDocument::contentsChange, this, &NotesView::followEdit);
    m_loading = true;
    m_editor->setDocument(document.get());
    m_loading = false;
    // The editor's earlier document goes once the editor no longer uses it.
    m_document = std::move(document);
    connect(m_editor->document(), &QTextDocument::contentsChange, this, &NotesView::followEdit);
    m_inStep = inStep;
    m_editor->setPlaceholderText(QString());
    m_editor->setReadOnly(false);
    // What was typed meanwhile goes in as it would have, had the note been open: at the caret,
    // which a note just opened has at its start.
    for (const auto& typed : std::exchange(m_typedWhileLoading, {}))
        QCoreApplication::sendEvent(m_editor, typed.get());
    m_words->textChanged();
    refreshFooter();
}

bool NotesView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_editor && m_preparing && event->type() == QEvent::KeyPress) {
        if (m_typedWhileLoading.empty())
            m_editor->setPlaceholderText(kTypingKept);
        m_typedWhileLoading.emplace_back(event->clone());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void NotesView::followEdit(int position, int removed, int added)
{
    // A long note on its way is not in the editor yet: nothing there is an edit of it.
    if (m_loading || !m_shownId || m_preparing)
        return;
    // Only the changed span is read and handed on: a keystroke in a note of many megabytes moves
    // one character, not the whole text. It reads as the editor's plain text does.
    const int end = m_editor->document()->characterCount() - 1;
    if (m_inStep && position + added <= end) {
        QTextCursor span(m_editor->document());
        span.setPosition(position);
        span.setPosition(position + added, QTextCursor::KeepAnchor);
        QString text = span.selectedText();
        for (QChar& c : text) {
            switch (c.unicode()) {
            case 0xFDD0: // the beginning and end of a frame
            case 0xFDD1:
            case QChar::ParagraphSeparator:
            case QChar::LineSeparator:
                c = u'\n';
                break;
            case QChar::Nbsp:
                c = u' ';
                break;
            default:
                break;
            }
        }
        if (m_store.edit(*m_shownId, position, removed, text)) {
            const auto note = m_store.selected();
            if (note && note->id == *m_shownId && note->body.size() == end)
                return;
        }
    }
    // A change of the whole document counts its closing block too, and a body whose line breaks
    // the editor changed is out of step: the whole text then.
    m_store.update(*m_shownId, m_editor->toPlainText());
    m_inStep = true;
}

void NotesView::refreshList()
{
    const QList<Note> visible = m_searchCache.filter(m_store.notes(), m_search->text());
    m_list->setNotes(visible, m_store.selectedID());
    const bool none = visible.isEmpty();
    m_emptyList->setVisible(none);
    m_scroll->setVisible(!none);
    // A large file takes a moment to read: the list says so rather than "No notes yet.".
    m_emptyList->setText(!m_store.isLoaded() ? QStringLiteral("Loading…")
            : m_store.notes().isEmpty()      ? QStringLiteral("No notes yet.")
                                             : QStringLiteral("No matches."));
}

void NotesView::refreshFooter()
{
    const auto note = m_store.selected();
    if (!note)
        return;
    const QString edited = NotesLogic::updatedText(note->updated, platform::Clock::currentTime(), platform::Calendar::current());
    // A long note's words take a moment to count: until then the footer says so.
    const auto words = m_words->words();
    m_footer->setText(words ? QStringLiteral("%1 words · edited %2").arg(*words).arg(edited)
                            : QStringLiteral("Counting words… · edited %1").arg(edited));
}

void NotesView::sortThen(const std::function<void()>& action)
{
    m_store.setNotes(NotesLogic::sorted(m_store.notes()));
    action();
}

#pragma once

#include "productivity/NoteSearch.h"

#include <QEvent>
#include <QUuid>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

class AudioSymbolButton;
class NoteList;
class NotesStore;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTextDocument;
class WordCounter;

// The notes tab: a searchable list on the left, the selected note's editor on the right.
// Every keystroke goes into the note shown in the editor, which is always the note it loaded.
class NotesView : public QWidget {
    Q_OBJECT
public:
    explicit NotesView(NotesStore& store, QWidget* parent = nullptr);

    QLineEdit* searchField() const { return m_search; }
    QPlainTextEdit* editor() const { return m_editor; }
    NoteList* list() const { return m_list; }
    QLabel* emptyListLabel() const { return m_emptyList; }
    QLabel* footer() const { return m_footer; }
    AudioSymbolButton* newButton() const { return m_newButton; }
    AudioSymbolButton* deleteButton() const { return m_deleteButton; }
    QPushButton* emptyNewButton() const { return m_emptyNew; }
    // Whether the editor (rather than the "Select a note" group) shows.
    bool editorShown() const;

protected:
    void showEvent(QShowEvent* event) override;
    // Keys typed while a long note is on its way wait for it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void reloadDraft();
    // Lays a long body out on another thread; the editor says it is loading meanwhile, and what
    // is typed there goes in once the note is.
    void prepareLongNote(const QUuid& id, const QString& body);
    void showPrepared(std::shared_ptr<QTextDocument> document, bool inStep);
    // Hands one edit of the editor's document to the shown note.
    void followEdit(int position, int removed, int added);
    void refreshList();
    void refreshFooter();
    void sortThen(const std::function<void()>& action);

    NotesStore& m_store;
    WordCounter* m_words;
    QLineEdit* m_search;
    NoteList* m_list;
    QScrollArea* m_scroll;
    QLabel* m_emptyList;
    QStackedWidget* m_editorStack;
    QPlainTextEdit* m_editor;
    QLabel* m_footer;
    AudioSymbolButton* m_newButton;
    AudioSymbolButton* m_deleteButton;
    QPushButton* m_emptyNew;
    // The note the editor's text belongs to; edits go to it alone.
    std::optional<QUuid> m_shownId;
    // Whether the editor's plain text is the shown note's body, so that edits go in one by one.
    bool m_inStep = false;
    NoteSearch m_searchCache;
    bool m_loading = false;
    // The long note whose text is being laid out elsewhere, and which of such requests is current.
    std::optional<QUuid> m_preparing;
    quint64 m_preparation = 0;
    // The editor's document when it came from another thread.
    std::shared_ptr<QTextDocument> m_document;
    // Keys typed into the editor while the long note was on its way, in order.
    std::vector<std::unique_ptr<QEvent>> m_typedWhileLoading;
};

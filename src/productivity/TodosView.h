#pragma once

#include <QList>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class TodoList;
class TodoRow;
class TodosStore;

namespace platform {
class Defaults;
}

// The to-dos tab: an entry line whose unfinished text is kept in todo_draft, the summary with
// "Clear done", and the list in display order.
class TodosView : public QWidget {
    Q_OBJECT
public:
    TodosView(TodosStore& store, platform::Defaults& defaults, QWidget* parent = nullptr);

    QLineEdit* entry() const { return m_entry; }
    QLabel* summaryLabel() const { return m_summary; }
    QPushButton* clearDoneButton() const { return m_clearDone; }
    QWidget* emptyState() const { return m_empty; }
    QLabel* emptyText() const { return m_emptyText; }
    TodoList* listArea() const { return m_list; }
    // The rows in sight.
    QList<TodoRow*> rows() const;

private:
    void rebuild();

    TodosStore& m_store;
    platform::Defaults& m_defaults;
    QLineEdit* m_entry;
    QWidget* m_header;
    QLabel* m_summary;
    QPushButton* m_clearDone;
    TodoList* m_list;
    QWidget* m_empty;
    QLabel* m_emptyMark;
    QLabel* m_emptyText;
};

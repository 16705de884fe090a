#pragma once

#include "productivity/TodoItem.h"

#include <QWidget>

class AudioSymbolButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class TodosStore;

namespace platform {
class Defaults;
}

// One row of the list: tick, title, star and delete.
class TodoRow : public QWidget {
    Q_OBJECT
public:
    TodoRow(const TodoItem& item, TodosStore& store, QWidget* parent = nullptr);

    const TodoItem& item() const { return m_item; }
    AudioSymbolButton* tickButton() const { return m_tick; }
    AudioSymbolButton* starButton() const { return m_star; }
    AudioSymbolButton* deleteButton() const { return m_delete; }
    QLabel* titleLabel() const { return m_title; }

private:
    TodoItem m_item;
    AudioSymbolButton* m_tick;
    QLabel* m_title;
    AudioSymbolButton* m_star;
    AudioSymbolButton* m_delete;
};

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
    QScrollArea* listArea() const { return m_scroll; }
    QList<TodoRow*> rows() const;

private:
    void rebuild();

    TodosStore& m_store;
    platform::Defaults& m_defaults;
    QLineEdit* m_entry;
    QWidget* m_header;
    QLabel* m_summary;
    QPushButton* m_clearDone;
    QScrollArea* m_scroll;
    QWidget* m_rowsHost;
    QVBoxLayout* m_rows;
    QWidget* m_empty;
};

#pragma once

#include "productivity/TodoItem.h"

#include <QWidget>

class AudioSymbolButton;
class QLabel;
class TodosStore;

// One row of the to-do list: tick, title, star and delete. A row shows whichever item it is
// given and can be given another, so that a long list needs only the rows in sight.
class TodoRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMargin = 4;

    TodoRow(TodosStore& store, QWidget* parent = nullptr);

    void setItem(const TodoItem& item);
    const TodoItem& item() const { return m_item; }
    AudioSymbolButton* tickButton() const { return m_tick; }
    AudioSymbolButton* starButton() const { return m_star; }
    AudioSymbolButton* deleteButton() const { return m_delete; }
    QLabel* titleLabel() const { return m_title; }

    // The height of a row this wide showing title: the title wraps to at most two lines.
    static int heightFor(const QString& title, int width, const QFont& titleFont);
    static QFont titleFont(const QFont& base, bool done);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    TodoItem m_item;
    AudioSymbolButton* m_tick;
    QLabel* m_title;
    AudioSymbolButton* m_star;
    AudioSymbolButton* m_delete;
};

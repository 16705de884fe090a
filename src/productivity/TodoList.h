#pragma once

#include "productivity/TodoItem.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>
#include <algorithm>
#include <utility>

class TodoRow;
class TodosStore;

// The to-do rows in display order, in a box that grows with them up to kMaxHeight, or the room
// the tab leaves it, and scrolls beyond, without scroll bars. Only the rows in sight are widgets,
// handed other items as the list scrolls or changes, and only their titles are measured (a title
// wraps to two lines at most); rows not yet seen count as one line. So a list of ten thousand
// costs about what one of ten does.
class TodoList : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kMaxHeight = 190;
    static constexpr int kSpacing = 2;

    explicit TodoList(TodosStore& store, QWidget* parent = nullptr);

    void setItems(const QList<TodoItem>& ordered);
    // The rows in sight, top to bottom.
    QList<TodoRow*> rows() const;
    // The height of every row with the spaces between them.
    int contentHeight() const { return m_tops.isEmpty() ? 0 : std::max(0, m_tops.last() - kSpacing); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent* event) override;

private:
    // Row i's height: measured once seen, else one line.
    int heightOf(qsizetype i) const;
    // The tops of every row, then the box's size and scroll range.
    void layOut();
    // Measures the rows in sight until their heights hold, then places a row widget on each.
    void placeRows();
    void forgetHeights();

    TodosStore& m_store;
    QList<TodoItem> m_items;
    // m_tops[i] is row i's top; the last entry lies past the last row and its space.
    QList<int> m_tops;
    // id -> (title, height) of the rows measured at the current width.
    QHash<QUuid, std::pair<QString, int>> m_heights;
    int m_oneLine = 0;
    // The least and the wished-for height last given to the layout.
    std::pair<int, int> m_askedHeights { -1, -1 };
    // Rows made so far; those past m_inSight are hidden until needed.
    QList<TodoRow*> m_pool;
    int m_inSight = 0;
};

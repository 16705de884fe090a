/*
 * Shows a long list through a small pool of row widgets. New items, a resize or a font change run
 * layOut, which sums the row heights into m_tops and sets the scroll range, and then placeRows,
 * which measures the titles in sight and puts widgets on them; scrolling needs placeRows alone.
 * The heights in m_heights hold for one width and one font, so forgetHeights has to come before
 * layOut when either changes.
 */
#include "productivity/TodoList.h"

#include "productivity/TodoRow.h"

#include <QEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <algorithm>

TodoList::TodoList(TodosStore& store, QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_store(store)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Short of room, the box gives way down to one row, so the entry line and the header above it
    // stay in sight.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(20);
    forgetHeights();
}

void TodoList::setItems(const QList<TodoItem>& ordered)
{
    m_items = ordered;
    // Items gone from the list leave with their heights, once there are many of them.
    if (m_heights.size() > 2 * m_items.size() + 64) {
        // With 10 items this waits until more than 84 heights are remembered.
        QHash<QUuid, std::pair<QString, int>> kept;
        for (const TodoItem& item : std::as_const(m_items)) {
            if (const auto known = m_heights.constFind(item.id); known != m_heights.cend())
                kept.insert(item.id, *known);
        }
        m_heights = std::move(kept);
    }
    layOut();
    placeRows();
}

QList<TodoRow*> TodoList::rows() const
{
    return m_pool.mid(0, m_inSight);
}

QSize TodoList::sizeHint() const
{
    // Under the Maximum policy this height is also the ceiling; an empty list asks for 0.
    return { QAbstractScrollArea::sizeHint().width(), std::min(contentHeight(), kMaxHeight) };
}

QSize TodoList::minimumSizeHint() const
{
    return { 0, std::min(contentHeight(), m_oneLine) };
}

void TodoList::resizeEvent(QResizeEvent* event)
{
    // Wrapping depends on the width alone, so a change of height, which layOut's own
    // updateGeometry can bring about, keeps the measured heights.
    const bool newWidth = event->size().width() != event->oldSize().width();
    QAbstractScrollArea::resizeEvent(event);
    if (newWidth)
        forgetHeights();
    layOut();
    placeRows();
}

void TodoList::scrollContentsBy(int, int)
{
    placeRows();
}

void TodoList::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        forgetHeights();
        layOut();
        placeRows();
    }
}

void TodoList::forgetHeights()
{
    m_heights.clear();
    m_oneLine = TodoRow::heightFor(QString(), viewport()->width(), TodoRow::titleFont(font(), false));
}

int TodoList::heightOf(qsizetype i) const
{
    const TodoItem& item = m_items.at(i);
    const auto known = m_heights.constFind(item.id);
    // A height counts only for the title it was measured with, so an edited title falls back to
    // one line until placeRows measures it again.
    return known != m_heights.cend() && known->first == item.title ? known->second : m_oneLine;
}

void TodoList::layOut()
{
    m_tops.resize(m_items.size() + 1);
    int top = 0;
    // Heights of 24, 40 and 24 give tops 0, 26, 68 and 94, and a content height of 92.
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        m_tops[i] = top;
        top += heightOf(i) + kSpacing;
    }
    m_tops[m_items.size()] = top;

    auto* bar = verticalScrollBar();
    // Clamping the scroll value here can call scrollContentsBy and so placeRows, which is why
    // m_tops must be complete by now.
    bar->setRange(0, std::max(0, contentHeight() - viewport()->height()));
    bar->setPageStep(viewport()->height());
    // Asking only when a height differs keeps the parent's layout and this method from setting
    // each other off without end.
    if (const std::pair heights { minimumSizeHint().height(), sizeHint().height() }; heights != m_askedHeights) {
        m_askedHeights = heights;
        updateGeometry();
    }
}

void TodoList::placeRows()
{
    const QFont font = TodoRow::titleFont(this->font(), false);
    const int width = viewport()->width();
    qsizetype first = 0;
    qsizetype end = 0;
    // Measuring may change heights, and with them what is in sight: each round measures rows not
    // measured before, so it settles within the few that fit.
    for (;;) {
        const int scroll = verticalScrollBar()->value();
        const int bottom = scroll + viewport()->height();
        // Steps back one from the first top beyond the scroll position: with tops 0, 26, 68, 94
        // and a scroll of 30, that is index 2, so row 1 comes first. The max covers an empty
        // m_tops.
        first = std::max<qsizetype>(0, std::upper_bound(m_tops.begin(), m_tops.end(), scroll) - m_tops.begin() - 1);
        end = first;
        bool changed = false;
        for (; end < m_items.size() && m_tops.at(end) < bottom; ++end) {
            const TodoItem& item = m_items.at(end);
            const auto known = m_heights.constFind(item.id);
            if (known != m_heights.cend() && known->first == item.title)
                continue;
            const int height = TodoRow::heightFor(item.title, width, font);
            m_heights.insert(item.id, { item.title, height });
            // A title that proves one line high matches what layOut assumed, so nothing has to
            // move.
            changed |= height != m_oneLine;
        }
        if (!changed)
            break;
        layOut();
    }

    int used = 0;
    for (qsizetype i = first; i < end; ++i) {
        if (used == m_pool.size())
            m_pool << new TodoRow(m_store, viewport());
        TodoRow* row = m_pool.at(used++);
        row->setItem(m_items.at(i));
        // Tops count from the start of the list, so the scroll value is taken off; the gap between
        // two tops less the space is the height, as in 68 - 26 - 2 = 40.
        row->setGeometry(0, m_tops.at(i) - verticalScrollBar()->value(), width, m_tops.at(i + 1) - m_tops.at(i) - kSpacing);
        row->show();
    }
    // m_inSight still holds the previous count here, so just the rows no longer needed are hidden;
    // update it afterwards.
    for (int i = used; i < m_inSight; ++i)
        m_pool.at(i)->hide();
    m_inSight = used;
}

/*
 * Shows a long list of emoji through a small pool of buttons on a canvas as tall as the whole
 * list. New items, a new copied mark, resizing and scrolling all end in relayout(), which finds
 * the rows in view, hands pool buttons their items and hides the leftovers. A click emits picked
 * with the item its button holds.
 */
#include "launchers/EmojiGrid.h"

#include "app/PaintHelpers.h"
#include "launchers/EmojiPickerLogic.h"

#include <QPainter>
#include <QScrollBar>
#include <algorithm>

using PaintHelpers::white;

QFont EmojiGrid::emojiFont(int pixelSize)
{
    QFont f;
    f.setFamilies({ QStringLiteral("Noto Color Emoji") });
    f.setPixelSize(pixelSize);
    return f;
}

EmojiGrid::Cell::Cell(QWidget* parent)
    : QAbstractButton(parent)
{
    setFixedSize(kCell, kCell);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void EmojiGrid::Cell::show(const EmojiItem& item, bool copied)
{
    m_item = item;
    m_copied = copied;
    const QString title = EmojiPickerLogic::title(item.name);
    setToolTip(title);
    setAccessibleName(title);
    setVisible(true);
    update();
}

void EmojiGrid::Cell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_copied) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(white(0.25));
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    painter.setFont(emojiFont(22));
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, EmojiPickerLogic::drawable(m_item.emoji));
}

EmojiGrid::EmojiGrid(QWidget* parent)
    : QScrollArea(parent)
    , m_canvas(new QWidget)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    viewport()->setAutoFillBackground(false);
    m_canvas->setAutoFillBackground(false);
    setWidget(m_canvas);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { relayout(); });
}

int EmojiGrid::columns() const
{
    // n cells need n * 34 + (n - 1) * 4 px, so one extra gap makes the division exact: 300 px
    // gives 304 / 38 = 8 columns. At least one is returned, as relayout() divides by it.
    return std::max(1, (viewport()->width() + kSpacing) / (kCell + kSpacing));
}

void EmojiGrid::setItems(const QList<EmojiItem>& items)
{
    // An unchanged list keeps its scroll position, so refreshing after a pick does not jump to the
    // top.
    if (items == m_items) {
        relayout();
        return;
    }
    m_items = items;
    // This lays out through valueChanged only if the bar was away from 0, hence the explicit call
    // after it.
    verticalScrollBar()->setValue(0);
    relayout();
}

void EmojiGrid::setCopied(const std::optional<EmojiItem>& item)
{
    m_copied = item;
    relayout();
}

QList<QAbstractButton*> EmojiGrid::visibleCells() const
{
    QList<QAbstractButton*> out;
    // isHidden() reflects only the cell's own flag, so this also works while the grid itself is
    // not on screen.
    for (Cell* c : m_cells)
        if (!c->isHidden())
            out << c;
    return out;
}

QAbstractButton* EmojiGrid::cell(const QString& emoji) const
{
    for (Cell* c : m_cells)
        if (!c->isHidden() && c->item().emoji == emoji)
            return c;
    return nullptr;
}

void EmojiGrid::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    relayout();
}

void EmojiGrid::relayout()
{
    const int cols = columns();
    const int width = viewport()->width();
    // The columns share the width, each at least a cell wide.
    const double step = cols > 1 ? double(width - kCell) / (cols - 1) : 0;
    const int rows = int((m_items.size() + cols - 1) / cols);
    const int rowStep = kCell + kSpacing;
    m_canvas->resize(width, std::max(0, rows * rowStep - kSpacing));

    // Scrolled to 50 in a 108 px viewport, rows 50 / 38 = 1 to 158 / 38 = 4 are filled. With no
    // items lastRow is -1 and the loop is skipped.
    const int top = verticalScrollBar()->value();
    const int firstRow = std::max(0, top / rowStep);
    const int lastRow = std::min(rows - 1, (top + viewport()->height()) / rowStep);
    qsizetype used = 0;
    for (int r = firstRow; r <= lastRow; ++r) {
        for (int c = 0; c < cols; ++c) {
            const qsizetype index = qsizetype(r) * cols + c;
            if (index >= m_items.size())
                break;
            if (used == m_cells.size()) {
                auto* cell = new Cell(m_canvas);
                // The item is read at click time because scrolling gives the same button other
                // items.
                connect(cell, &QAbstractButton::clicked, this, [this, cell] { emit picked(cell->item()); });
                m_cells << cell;
            }
            Cell* cell = m_cells[used++];
            cell->move(int(c * step), r * rowStep);
            cell->show(m_items[index], m_copied && *m_copied == m_items[index]);
        }
    }
    // Spare buttons stay in the pool for a later, fuller layout.
    for (qsizetype i = used; i < m_cells.size(); ++i)
        m_cells[i]->setVisible(false);
}

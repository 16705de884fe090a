/*
 * Draws a text chip that shows a capsule and a stronger text colour while chosen. A click does not
 * change that state here: the owner has to call setChosen on each chip affected.
 */
#include "business/SalesRangeChip.h"

#include "app/PaintHelpers.h"

#include <QFontMetrics>
#include <QPainter>

using PaintHelpers::pixelFont;

SalesRangeChip::SalesRangeChip(SalesRange range, QWidget* parent)
    : QAbstractButton(parent)
    , m_range(range)
{
    setText(SalesRanges::title(range));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setFont(pixelFont(font(), 11, QFont::DemiBold));
    // Measured from the font and text set above, so both must come first; 18 leaves 9 on either
    // side.
    setFixedSize(QFontMetrics(font()).horizontalAdvance(text()) + 18, 22);
}

void SalesRangeChip::setChosen(bool chosen)
{
    m_chosen = chosen;
    update();
}

void SalesRangeChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_chosen) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(PaintHelpers::white(0.16));
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    }
    painter.setFont(font());
    painter.setPen(palette().color(m_chosen ? QPalette::WindowText : QPalette::PlaceholderText));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

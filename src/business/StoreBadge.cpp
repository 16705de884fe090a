/*
 * Draws a short text centred on a small rounded, coloured square, repainting whenever the text is
 * replaced.
 */
#include "business/StoreBadge.h"

#include "app/PaintHelpers.h"

#include <QPainter>

StoreBadge::StoreBadge(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(16, 16);
}

void StoreBadge::setLetter(const QString& letter)
{
    m_letter = letter;
    update();
}

void StoreBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0.7f, 0.95f, 0.2f));
    painter.drawRoundedRect(QRectF(rect()), 5, 5);
    // The pen was off for the square's outline; text is drawn with the pen, so it needs one again.
    painter.setPen(Qt::black);
    painter.setFont(PaintHelpers::pixelFont(font(), 10, QFont::Bold));
    painter.drawText(rect(), Qt::AlignCenter, m_letter);
}

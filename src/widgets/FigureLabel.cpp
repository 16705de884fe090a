/*
 * Measures and paints the text through the same tabular helpers in the label's own font, so the
 * room asked for, rounded up to whole pixels, fits the digits drawn.
 */
#include "widgets/FigureLabel.h"

#include "app/UiFont.h"

#include <QPainter>
#include <cmath>

FigureLabel::FigureLabel(QWidget* parent)
    : QLabel(parent)
{
}

QSize FigureLabel::sizeHint() const
{
    const QMargins m = contentsMargins();
    return { int(std::ceil(UiFont::tabularWidth(font(), text()))) + m.left() + m.right(),
        fontMetrics().height() + m.top() + m.bottom() };
}

void FigureLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(foregroundRole()));
    UiFont::drawTabular(p, QRectF(contentsRect()), alignment(), text());
}

/*
 * Paints a timer ring in a fixed square: set() stores the values and asks for a repaint, and
 * paintEvent() draws from them alone.
 */
#include "productivity/ProgressRing.h"

#include "app/PaintHelpers.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

ProgressRing::ProgressRing(int size, QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(size, size);
}

void ProgressRing::set(double progress, const QString& text, const QColor& tint)
{
    if (progress == m_progress && text == m_text && tint == m_tint)
        return;
    m_progress = progress;
    m_text = text;
    m_tint = tint;
    update();
}

void ProgressRing::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 5-wide pen is centred on the outline, so an inset of 2.5 keeps the whole stroke inside
    // the widget.
    const QRectF circle = QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5);
    p.setPen(QPen(PaintHelpers::white(0.12), 5));
    p.drawEllipse(circle);
    // A sliver always shows, so the ring reads as a timer even at 0.
    const double shown = std::isfinite(m_progress) ? std::clamp(std::max(m_progress, 0.003), 0.0, 1.0) : 0.003;
    p.setPen(QPen(m_tint, 5, Qt::SolidLine, Qt::RoundCap));
    // Angles are sixteenths of a degree, counterclockwise from 3 o'clock; the negative span runs
    // clockwise, 0.25 giving −1440.
    p.drawArc(circle, 90 * 16, -int(std::lround(shown * 360 * 16)));
    QFont f = PaintHelpers::pixelFont(font(), int(std::lround(width() * 0.2)), QFont::DemiBold);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(rect(), Qt::AlignCenter, m_text);
}

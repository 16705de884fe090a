/*
 * Paints a fixed-size button by hand: an optional filled ellipse with one glyph centred over it,
 * the glyph fading to 60% of its opacity while pressed. The setters store a value and ask for a
 * repaint, and paintEvent reads it back.
 */
#include "media/AudioSymbolButton.h"

#include "platform/Icons.h"

#include <QPainter>

AudioSymbolButton::AudioSymbolButton(const QString& symbol, double glyphSize, QSize frame, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_glyph(glyphSize)
    , m_frame(frame)
{
    setFixedSize(frame);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void AudioSymbolButton::setSymbol(const QString& symbol)
{
    if (m_symbol == symbol)
        return;
    m_symbol = symbol;
    update();
}

void AudioSymbolButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_circle.alpha() > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_circle);
        painter.drawEllipse(QRectF(rect()));
    }
    QColor color = m_color;
    color.setAlphaF(color.alphaF() * (isDown() ? 0.6f : 1.0f));
    // Taking half the glyph size off the centre puts an 11 px glyph at 6.5 in a 24 px frame.
    const QRectF glyph(QPointF(width() / 2.0 - m_glyph / 2, height() / 2.0 - m_glyph / 2), QSizeF(m_glyph, m_glyph));
    platform::Icons::paint(painter, glyph, m_symbol, color);
}

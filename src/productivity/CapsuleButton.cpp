/*
 * Draws a text button as a capsule whose opacity follows its state. The height is fixed at
 * construction, while the width is only a hint taken from the text.
 */
#include "productivity/CapsuleButton.h"

#include "app/PaintHelpers.h"

#include <QPainter>
#include <QPainterPath>

CapsuleButton::CapsuleButton(const QString& text, int height, QWidget* parent)
    : QAbstractButton(parent)
    , m_height(height)
{
    setText(text);
    setFont(PaintHelpers::pixelFont(font(), 11, QFont::Medium));
    setCursor(Qt::PointingHandCursor);
    // A click leaves the keyboard focus where it was, for example in a text field.
    setFocusPolicy(Qt::NoFocus);
    setFixedHeight(height);
}

void CapsuleButton::setHighlighted(bool on)
{
    if (on == m_highlighted)
        return;
    m_highlighted = on;
    update();
}

QSize CapsuleButton::sizeHint() const
{
    // The 18 pixels leave 9 on either side of the text.
    return { QFontMetrics(font()).horizontalAdvance(text()) + 18, m_height };
}

void CapsuleButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(isEnabled() ? 1.0 : 0.4);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    // Highlighting wins over being pressed, so a highlighted button looks the same while held
    // down.
    p.fillPath(shape, PaintHelpers::white(m_highlighted ? 0.3 : (isDown() ? 0.2 : 0.1)));
    p.setPen(Qt::white);
    p.drawText(rect(), Qt::AlignCenter, text());
}

/*
 * Draws text centred on a pill-shaped fill and asks for a fixed size worked out from the text's
 * width. setColors stores the two colours and asks for a repaint, where paintEvent reads them.
 */
#include "widgets/CapsuleTextButton.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

CapsuleTextButton::CapsuleTextButton(const QString& text, int height, int inset, const QFont& font, QWidget* parent)
    : QAbstractButton(parent)
    , m_height(height)
    , m_inset(inset)
{
    setText(text);
    setFont(font);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CapsuleTextButton::setColors(const QColor& fill, const QColor& text)
{
    m_fill = fill;
    m_text = text;
    QPalette p = palette();
    p.setColor(QPalette::ButtonText, text);
    setPalette(p);
    update();
}

QSize CapsuleTextButton::sizeHint() const
{
    const double w = QFontMetricsF(font()).horizontalAdvance(text());
    // Rounding up leaves room for the last fraction of a pixel: 40.2 wide with an inset of 10
    // gives 41 + 20 = 61.
    return { int(std::ceil(w)) + 2 * m_inset, m_height };
}

void CapsuleTextButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_fill.alpha() > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(m_fill);
        const double r = height() / 2.0;
        p.drawRoundedRect(QRectF(rect()), r, r);
    }
    p.setPen(m_text);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
}

/*
 * Measures and paints a capsule button whose size comes from its text, padding and optional
 * symbol. sizeHint() and paintEvent() use the same width sum, including the gap of 6 before the
 * symbol, and must change together.
 */
#include "settings/WhiteCapsuleButton.h"

#include "app/PaintHelpers.h"
#include "platform/Icons.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

WhiteCapsuleButton::WhiteCapsuleButton(const QString& text, int pixelSize, int padX, int padY, QWidget* parent)
    : QAbstractButton(parent)
    , m_padX(padX)
    , m_padY(padY)
{
    setText(text);
    setFont(PaintHelpers::pixelFont(font(), pixelSize, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    // Fixed in both directions, so a layout keeps the button at its sizeHint().
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void WhiteCapsuleButton::setTrailingSymbol(const QString& symbol, int size)
{
    m_symbol = symbol;
    m_symbolSize = size;
    // The symbol alters the hint, so the layout has to ask again; update() alone would repaint at
    // the old size.
    updateGeometry();
    update();
}

QSize WhiteCapsuleButton::sizeHint() const
{
    const QFontMetrics fm(font());
    const int symbol = m_symbol.isEmpty() ? 0 : 6 + m_symbolSize;
    return { 2 * m_padX + fm.horizontalAdvance(text()) + symbol, 2 * m_padY + std::max(fm.height(), m_symbolSize) };
}

void WhiteCapsuleButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(isEnabled() ? (isDown() ? 0.8 : 1.0) : 0.4);
    QPainterPath shape;
    // A radius of half the height makes the ends full half circles.
    shape.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    p.fillPath(shape, Qt::white);
    const QFontMetrics fm(font());
    const int textWidth = fm.horizontalAdvance(text());
    const int symbol = m_symbol.isEmpty() ? 0 : 6 + m_symbolSize;
    // Centres text and symbol as one group. With padX 16, text 80 wide and a symbol of 12, the
    // hint is 130 and left is (130 - 80 - 18) / 2 = 16, the padding again.
    const int left = (width() - textWidth - symbol) / 2;
    p.setFont(font());
    p.setPen(Qt::black);
    p.drawText(QRect(left, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    if (!m_symbol.isEmpty())
        platform::Icons::paint(p, QRectF(left + textWidth + 6, (height() - m_symbolSize) / 2.0, m_symbolSize, m_symbolSize),
            m_symbol, Qt::black);
}

/*
 * Paints a round icon button whose fill is chosen at each repaint, brighter while the pointer is
 * over it.
 */
#include "business/RoundSymbolButton.h"

#include "app/PaintHelpers.h"
#include "platform/Icons.h"

#include <QPainter>

using PaintHelpers::white;

RoundSymbolButton::RoundSymbolButton(const QString& symbol, const QString& help, QWidget* parent)
    : QToolButton(parent)
    , m_symbol(symbol)
{
    setFixedSize(22, 22);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setToolTip(help);
    setAccessibleName(help);
}

void RoundSymbolButton::setSymbol(const QString& symbol)
{
    m_symbol = symbol;
    update();
}

void RoundSymbolButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(white(underMouse() ? 0.2 : 0.12));
    painter.drawEllipse(QRectF(rect()));
    // 5.5 off each side of the 22 pixel square leaves an 11 by 11 area for the symbol, centred in
    // the circle.
    platform::Icons::paint(painter, QRectF(rect()).adjusted(5.5, 5.5, -5.5, -5.5), m_symbol, white(0.85));
}

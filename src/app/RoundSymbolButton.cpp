#include "app/RoundSymbolButton.h"

#include "app/PaintHelpers.h"
#include "platform/Icons.h"

#include <QPainter>

using PaintHelpers::white;

RoundSymbolButton::RoundSymbolButton(const QString& symbol, const QString& help, const Look& look, QWidget* parent)
    : QToolButton(parent)
    , m_symbol(symbol)
    , m_look(look)
{
    setFixedSize(look.diameter, look.diameter);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(look.focus);
    if (!help.isEmpty()) {
        setToolTip(help);
        setAccessibleName(help);
    }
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
    painter.setBrush(white(underMouse() ? m_look.hoverFill : m_look.fill));
    painter.drawEllipse(QRectF(rect()));
    const double inset = m_look.inset;
    platform::Icons::paint(painter, QRectF(rect()).adjusted(inset, inset, -inset, -inset), m_symbol, white(m_look.ink));
}

/*
 * Paints a symbol over a title on a rounded tile whose opacity follows the pointer. The title and
 * click handling come from the base class, while symbol and tint are kept here and repaint when
 * set.
 */
#include "capture/CaptureButton.h"

#include "app/UiFont.h"
#include "platform/Icons.h"

#include <QPainter>
#include <QPainterPath>

CaptureButton::CaptureButton(const QString& symbol, const QString& title, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
{
    setText(title);
    setFont(UiFont::font(10));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CaptureButton::setSymbol(const QString& symbol)
{
    m_symbol = symbol;
    update();
}

void CaptureButton::setTint(std::optional<QColor> tint)
{
    m_tint = std::move(tint);
    update();
}

QSize CaptureButton::sizeHint() const
{
    return { qMax(60, fontMetrics().horizontalAdvance(text()) + 12), 44 };
}

// Lacks the 60 floor of sizeHint(), so a tight row can shrink short titles further.
QSize CaptureButton::minimumSizeHint() const
{
    return { fontMetrics().horizontalAdvance(text()) + 8, 44 };
}

void CaptureButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath tile;
    tile.addRoundedRect(QRectF(rect()), 8, 8);
    const QColor ink = palette().color(QPalette::ButtonText);
    QColor fill = ink;
    // Pressed wins over hovered, as the pointer is usually over a pressed button too.
    fill.setAlphaF(isDown() ? 0.16 : underMouse() ? 0.12 : 0.08);
    p.fillPath(tile, fill);
    // Symbol (22 by 18) and title stacked with 3 between, centred in the tile.
    const int titleHeight = fontMetrics().height();
    // With a title 13 high the stack is 34, so top is 5 and the title starts at 26, which is 18 +
    // 3 below top.
    const int top = (height() - (18 + 3 + titleHeight)) / 2;
    platform::Icons::paint(p, QRectF((width() - 22) / 2.0, top, 22, 18), m_symbol, m_tint.value_or(ink));
    p.setPen(ink);
    p.setFont(font());
    p.drawText(QRect(0, top + 21, width(), titleHeight), Qt::AlignCenter, text());
}

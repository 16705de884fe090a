/*
 * Draws the black shapes of the panel and the pill, each centred horizontally against the top edge
 * of its widget. The panel reads its size from the shared LiveActivityCenter at every paint, while
 * the pill keeps the size it was built with.
 */
#include "shell/OverlayPlaceholders.h"

#include "panel/LiveActivityCenter.h"

#include <QPainter>

PanelPlaceholderView::PanelPlaceholderView(QWidget* parent)
    : QWidget(parent)
{
    auto& center = LiveActivityCenter::shared();
    // The signals only ask for a repaint, as paintEvent holds no copy of the state. qOverload
    // picks the update() without arguments.
    connect(&center, &LiveActivityCenter::panelOpenChanged, this, qOverload<>(&QWidget::update));
    connect(&center, &LiveActivityCenter::notchSizeChanged, this, qOverload<>(&QWidget::update));
}

void PanelPlaceholderView::paintEvent(QPaintEvent*)
{
    auto& center = LiveActivityCenter::shared();
    const QSizeF size = center.panelOpen() ? center.panelSize : center.notchSize();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRoundedRect(QRectF((width() - size.width()) / 2, 0, size.width(), size.height()), 12, 12);
}

PillPlaceholderView::PillPlaceholderView(double notchWidth, double height, QWidget* parent)
    : QWidget(parent)
    , m_notchWidth(notchWidth)
    , m_height(height)
{
}

void PillPlaceholderView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRoundedRect(QRectF((width() - m_notchWidth) / 2, 0, m_notchWidth, m_height), 8, 8);
}

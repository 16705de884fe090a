#include "shell/ContentViewItems.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QWidget>

ContainerItem::ContainerItem(QGraphicsItem* parent)
    : QGraphicsItem(parent)
{
    setFlag(ItemHasNoContents);
}

PanelChromeItem::PanelChromeItem(Layer layer, QGraphicsItem* parent)
    : QGraphicsItem(parent)
    , m_layer(layer)
{
}

void PanelChromeItem::setLook(const PanelSurface& surface, const QRectF& rect)
{
    if (surface == m_surface && rect == m_rect)
        return;
    prepareGeometryChange();
    m_surface = surface;
    m_rect = rect;
    update();
}

QRectF PanelChromeItem::boundingRect() const
{
    // Room for the border's half width.
    return m_rect.adjusted(-2, -2, 2, 2);
}

void PanelChromeItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (m_rect.isEmpty())
        return;
    if (m_layer == Layer::Backdrop)
        m_surface.paintBackdrop(*painter, m_rect);
    else
        m_surface.paintSurface(*painter, m_rect);
}

OutlineClipItem::OutlineClipItem(QGraphicsItem* parent)
    : QGraphicsItem(parent)
{
    setFlag(ItemClipsChildrenToShape);
    setFlag(ItemHasNoContents);
}

void OutlineClipItem::setPath(const QPainterPath& path)
{
    prepareGeometryChange();
    m_path = path;
}

PanelWidgetItem::PanelWidgetItem(QWidget* widget, QGraphicsItem* parent)
    : QGraphicsProxyWidget(parent)
{
    setWidget(widget);
}

void PanelWidgetItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsProxyWidget::mousePressEvent(event);
    event->accept();
}

#include "shell/ContentViewItems.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QStyleOptionGraphicsItem>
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

void PanelWidgetItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    QWidget* held = this->widget();
    if (!painter->hasClipping() || !held || !held->isVisible()) {
        QGraphicsProxyWidget::paint(painter, option, widget);
        return;
    }
    // The outline's clip on the painter would stand in for the clip each of the widget's own
    // widgets gets while it is drawn: a list scrolled inside a scroll area would then be drawn
    // past the area, over the header or the tab bar, wherever the panel draws it whole. The
    // outline limits what is drawn instead, and the painter carries no clip.
    const QRegion exposed = painter->clipRegion() & (option->exposedRect & rect()).toAlignedRect();
    if (exposed.isEmpty())
        return;
    painter->save();
    painter->setClipping(false);
    held->render(painter, exposed.boundingRect().topLeft(), exposed);
    painter->restore();
}

void PanelWidgetItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsProxyWidget::mousePressEvent(event);
    event->accept();
}

#pragma once

#include "panel/PanelSurface.h"

#include <QGraphicsItem>
#include <QGraphicsProxyWidget>

// Scene items of the open panel.

// Holds children without drawing anything (and, unlike a group, lets them take their own events).
class ContainerItem : public QGraphicsItem {
public:
    explicit ContainerItem(QGraphicsItem* parent = nullptr);
    QRectF boundingRect() const override { return {}; }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override { }
};

// The backdrop or the bordered surface of the panel, drawn in a rectangle that the open and close
// animation resizes.
class PanelChromeItem : public QGraphicsItem {
public:
    enum class Layer { Backdrop, Surface };

    PanelChromeItem(Layer layer, QGraphicsItem* parent = nullptr);
    void setLook(const PanelSurface& surface, const QRectF& rect);
    const QRectF& rect() const { return m_rect; }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

private:
    Layer m_layer;
    PanelSurface m_surface;
    QRectF m_rect;
};

// Clips its children (the live content widgets) to the panel outline.
class OutlineClipItem : public QGraphicsItem {
public:
    explicit OutlineClipItem(QGraphicsItem* parent = nullptr);
    void setPath(const QPainterPath& path);

    QRectF boundingRect() const override { return m_path.boundingRect(); }
    QPainterPath shape() const override { return m_path; }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override { }

private:
    QPainterPath m_path;
};

// One of the panel's widgets in the scene, kept as much like a widget in a window of its own as
// the scene allows: a press is taken as a window takes it, so the widget under the pointer gets
// the moves and the release that follow even when it leaves the press unanswered; the scene
// would otherwise send them nowhere. Drawn inside the panel's outline, with what a scroll area
// scrolled out of its view kept out of sight.
class PanelWidgetItem : public QGraphicsProxyWidget {
public:
    PanelWidgetItem(QWidget* widget, QGraphicsItem* parent);

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
};

#pragma once

#include "shell/ContentView.h"

#include <QGraphicsItem>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QScrollArea>
#include <QWidget>

namespace testing::orvinta {

// What the panel's content area (the scroll area named "panelContent") shows: the selected tab's
// tools, the onboarding or the expanded player; null while nothing is laid out.
inline QWidget* tabContent(const ContentView& view)
{
    const QGraphicsScene* scene = view.graphicsView() ? view.graphicsView()->scene() : nullptr;
    if (!scene)
        return nullptr;
    for (QGraphicsItem* item : scene->items()) {
        auto* proxy = qgraphicsitem_cast<QGraphicsProxyWidget*>(item);
        auto* area = proxy ? qobject_cast<QScrollArea*>(proxy->widget()) : nullptr;
        if (area && area->objectName() == QLatin1String("panelContent"))
            return area->widget();
    }
    return nullptr;
}

} // namespace testing::orvinta

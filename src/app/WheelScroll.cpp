#include "app/WheelScroll.h"

#include <QAbstractScrollArea>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {

// Points moved per wheel line.
constexpr double kLine = 12;
// Qt reports wheel turns in eighths of a degree; one line is 15 degrees.
constexpr double kAnglePerLine = 120;

} // namespace

void wheelScrollsHorizontally(QAbstractScrollArea* area)
{
    new WheelBridge(area);
}

WheelBridge::WheelBridge(QAbstractScrollArea* area)
    : QObject(area)
    , m_area(area)
{
    area->viewport()->installEventFilter(this);
}

bool WheelBridge::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Wheel || watched != m_area->viewport())
        return false;
    auto* wheel = static_cast<QWheelEvent*>(event);
    const bool precise = !wheel->pixelDelta().isNull();
    const QPointF d = precise ? QPointF(wheel->pixelDelta()) : QPointF(wheel->angleDelta()) / kAnglePerLine;
    if (!scroll(d.x(), d.y(), precise, wheel->position()))
        return false;
    wheel->accept();
    return true;
}

bool WheelBridge::scroll(double dx, double dy, bool precise, const QPointF& pos)
{
    QWidget* document = nullptr;
    if (auto* sa = qobject_cast<QScrollArea*>(m_area))
        document = sa->widget();
    else
        document = m_area->viewport();
    if (!document)
        return false;
    // Mainly horizontal gestures are the area's own business.
    if (dy == 0 || std::abs(dy) <= std::abs(dx))
        return false;
    if (!m_area->viewport()->rect().contains(pos.toPoint()))
        return false;
    if (hasVerticalScroller(document, m_area->viewport()->mapToGlobal(pos.toPoint())))
        return false;
    QScrollBar* bar = m_area->horizontalScrollBar();
    if (bar->maximum() <= bar->minimum())
        return false;
    // From here the wheel is used, also when the row is already at its end.
    const double delta = precise ? dy : dy * kLine;
    const double x = std::clamp(bar->value() - delta, double(bar->minimum()), double(bar->maximum()));
    bar->setValue(int(std::lround(x)));
    return true;
}

bool WheelBridge::hasVerticalScroller(const QWidget* root, const QPoint& globalPos)
{
    for (QObject* child : root->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || !w->isVisible())
            continue;
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) {
            const QPoint local = area->mapFromGlobal(globalPos);
            const QScrollBar* bar = area->verticalScrollBar();
            // The content is taller than the visible area by more than 1 point.
            if (area->rect().contains(local) && bar->maximum() - bar->minimum() > 1)
                return true;
        }
        if (hasVerticalScroller(w, globalPos))
            return true;
    }
    return false;
}

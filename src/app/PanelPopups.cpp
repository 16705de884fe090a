#include "app/PanelPopups.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QMenu>
#include <algorithm>
#include <cmath>

namespace {

// Set on a picker whose entries carry a scaled font of ours.
constexpr char kScaledEntries[] = "orvintaScaledEntries";

QFont scaled(QFont font, double scale)
{
    if (font.pixelSize() > 0)
        font.setPixelSize(std::max(1, int(std::lround(font.pixelSize() * scale))));
    else if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * scale);
    return font;
}

bool isScaled(double scale) { return std::abs(scale - 1) > 0.005; }

// A picker draws its list's entries in its own font, or in one its entries carry: they carry the
// scaled one while the panel is not at its regular size. The picker sized the list for its own
// width on the screen before the scale, and for the entries as they were, so the list is sized
// again, from where it stands.
void scaleList(QComboBox* picker, QWidget* list, const QFont& font, double scale)
{
    const bool wanted = isScaled(scale);
    if (!wanted && !picker->property(kScaledEntries).toBool())
        return;
    const QSize before = list->size();
    QAbstractItemView* view = picker->view();
    const int chrome = before.height() - view->viewport()->height();
    for (int i = 0; i < picker->count(); ++i)
        picker->setItemData(i, wanted ? QVariant(font) : QVariant(), Qt::FontRole);
    picker->setProperty(kScaledEntries, wanted);
    int rows = 0;
    for (int i = 0; i < std::min(picker->count(), picker->maxVisibleItems()); ++i)
        rows += view->sizeHintForRow(i);
    const int width = wanted ? int(std::lround(before.width() * scale)) : before.width();
    list->resize(std::max(1, width), std::max(1, chrome + rows));
}

// The scale the panel draws the pop-up's opener at; 1 for a pop-up of anything else.
double scaleOf(const QWidget* popup)
{
    for (const QWidget* w = popup ? popup->parentWidget() : nullptr; w; w = w->parentWidget()) {
        const QGraphicsProxyWidget* proxy = w->graphicsProxyWidget();
        if (!proxy)
            continue;
        double scale = proxy->sceneTransform().m22();
        if (proxy->scene() && !proxy->scene()->views().isEmpty())
            scale *= proxy->scene()->views().constFirst()->transform().m22();
        return std::isfinite(scale) && scale > 0 ? scale : 1.0;
    }
    return 1.0;
}

} // namespace

namespace PanelPopups {

void scale(QWidget* popup)
{
    const double factor = scaleOf(popup);
    const QFont font = scaled(QApplication::font(popup), factor);
    if (auto* picker = qobject_cast<QComboBox*>(popup->parentWidget())) {
        scaleList(picker, popup, font, factor);
        return;
    }
    if (popup->font() == font)
        return;
    popup->setFont(font);
    // The menu was sized for the text it had.
    if (auto* menu = qobject_cast<QMenu*>(popup))
        menu->resize(menu->sizeHint());
}

} // namespace PanelPopups

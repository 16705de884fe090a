#include "app/PanelPopups.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <optional>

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

// The proxy that shows w's part of the panel in its scene, and the view that shows the scene.
struct InScene {
    const QWidget* root = nullptr;
    const QGraphicsProxyWidget* proxy = nullptr;
    const QGraphicsView* view = nullptr;
};

std::optional<InScene> inScene(const QWidget* w)
{
    for (; w; w = w->parentWidget()) {
        const QGraphicsProxyWidget* proxy = w->graphicsProxyWidget();
        if (!proxy)
            continue;
        if (!proxy->scene() || proxy->scene()->views().isEmpty())
            return std::nullopt;
        return InScene { w, proxy, proxy->scene()->views().constFirst() };
    }
    return std::nullopt;
}

// The scale the panel draws the pop-up's opener at; 1 for a pop-up of anything else.
double scaleOf(const QWidget* popup)
{
    const auto shown = inScene(popup ? popup->parentWidget() : nullptr);
    if (!shown)
        return 1.0;
    const double scale = shown->proxy->sceneTransform().m22() * shown->view->transform().m22();
    return std::isfinite(scale) && scale > 0 ? scale : 1.0;
}

// Where a rectangle of the scene is on the screen.
QRect onScreen(const InScene& shown, const QRectF& inScene)
{
    const QRect inView = shown.view->mapFromScene(inScene).boundingRect();
    return QRect(shown.view->viewport()->mapToGlobal(inView.topLeft()), inView.size());
}

// The panel around a part of it: the outermost item that clips what it holds to its shape.
QRectF panelInScene(const QGraphicsItem* part)
{
    QRectF panel = part->sceneBoundingRect();
    for (const QGraphicsItem* item = part->parentItem(); item; item = item->parentItem())
        if (item->flags() & QGraphicsItem::ItemClipsChildrenToShape)
            panel = item->sceneBoundingRect();
    return panel;
}

// The button that opened the menu: the menu's own parent, or the button among its parent's
// children whose menu it is.
const QWidget* openerOf(const QMenu* menu)
{
    QWidget* parent = menu->parentWidget();
    if (!parent || qobject_cast<QMenu*>(parent))
        return nullptr;
    if (qobject_cast<QAbstractButton*>(parent))
        return parent;
    for (const QToolButton* button : parent->findChildren<QToolButton*>())
        if (button->menu() == menu)
            return button;
    for (const QPushButton* button : parent->findChildren<QPushButton*>())
        if (button->menu() == menu)
            return button;
    return nullptr;
}

} // namespace

namespace PanelPopups {

void scale(QWidget* popup)
{
    const double factor = scaleOf(popup);
    // A picker's list draws its entries in the picker's font; a menu in its own.
    if (auto* picker = qobject_cast<QComboBox*>(popup->parentWidget())) {
        scaleList(picker, popup, scaled(picker->font(), factor), factor);
        return;
    }
    const QFont font = scaled(QApplication::font(popup), factor);
    if (popup->font() == font)
        return;
    popup->setFont(font);
    // The menu was sized for the text it had.
    if (auto* menu = qobject_cast<QMenu*>(popup))
        menu->resize(menu->sizeHint());
}

void place(QMenu* menu)
{
    const QWidget* opener = openerOf(menu);
    const auto shown = inScene(opener);
    const QScreen* screen = menu->screen();
    if (!shown || !screen)
        return;
    const QRect button = onScreen(*shown,
        shown->proxy->mapToScene(QRectF(opener->mapTo(shown->root, QPoint(0, 0)), opener->size())).boundingRect());
    const QRect panel = onScreen(*shown, panelInScene(shown->proxy));
    const QRect room = screen->availableGeometry();
    const QSize size = menu->size();
    int x = button.left();
    if (x + size.width() - 1 > std::min(panel.right(), room.right()))
        x = button.right() + 1 - size.width();
    x = std::clamp(x, room.left(), std::max(room.left(), room.right() + 1 - size.width()));
    int y = button.bottom() + 1;
    if (y + size.height() - 1 > room.bottom() && button.top() - size.height() >= room.top())
        y = button.top() - size.height();
    menu->move(x, y);
}

} // namespace PanelPopups

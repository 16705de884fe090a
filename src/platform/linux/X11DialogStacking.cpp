#include "platform/linux/X11DialogStacking.h"

#include "platform/OverlayWindows.h"
#include "platform/linux/X11Connection.h"

#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <utility>

namespace platform::x11 {

namespace {

void placeBelow(xcb_connection_t* c, xcb_window_t window, xcb_window_t sibling)
{
    const uint32_t values[] = { sibling, XCB_STACK_MODE_BELOW };
    xcb_configure_window(c, window, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
}

// The root's child that holds window: the window manager's frame, or the window itself.
xcb_window_t topLevelHolding(xcb_connection_t* c, xcb_window_t root, xcb_window_t window)
{
    for (;;) {
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
        if (!tree || tree->parent == root || tree->parent == XCB_NONE)
            return window;
        window = tree->parent;
    }
}

} // namespace

DialogStacking::DialogStacking(const OverlayWindows& windows, const QList<QPointer<QWidget>>& dialogs)
    : m_windows(windows)
    , m_dialogs(dialogs)
{
}

void DialogStacking::addCompanion(QWidget* window)
{
    m_companions.removeAll(nullptr);
    m_companions << window;
}

void DialogStacking::showOnTop(QWidget* w)
{
    if (!w->isVisible())
        w->show();
    if (w == m_panel && m_windows.dialogShown())
        placeBelowDialogs();
    else
        w->raise();
}

// Qt marks only dialog-typed windows as transient for another.
void DialogStacking::present(QWidget* dialog, bool known)
{
    if (!dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        dialog->setWindowFlag(Qt::WindowStaysOnTopHint);
    dialog->winId();
    if (m_panel)
        dialog->windowHandle()->setTransientParent(m_panel->windowHandle());
    if (!known) {
        QObject::connect(dialog->windowHandle(), &QWindow::visibleChanged, dialog, [this](bool visible) {
            if (!visible && m_panel)
                QTimer::singleShot(0, m_panel, [this] { dialogClosed(); });
        });
    }
}

void DialogStacking::handle(const xcb_generic_event_t* ev)
{
    if ((ev->response_type & ~0x80) != XCB_EXPOSE)
        return;
    const xcb_window_t window = reinterpret_cast<const xcb_expose_event_t*>(ev)->window;
    if (std::any_of(m_dialogs.begin(), m_dialogs.end(),
            [window](const QPointer<QWidget>& d) { return d && d->internalWinId() == window; }))
        placeBelowDialogs();
}

// The panel goes right below the lowest of its dialogs on screen, the companions right below it.
void DialogStacking::placeBelowDialogs()
{
    xcb_connection_t* c = connection();
    if (!c || !m_panel || !m_panel->isVisible())
        return;
    const xcb_window_t root = rootWindow();
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
    if (!tree)
        return;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    int lowest = count;
    for (const QPointer<QWidget>& dialog : m_dialogs) {
        if (!dialog || !dialog->isVisible() || !dialog->internalWinId())
            continue;
        const xcb_window_t top = topLevelHolding(c, root, xcb_window_t(dialog->internalWinId()));
        lowest = std::min(lowest, int(std::find(children, children + count, top) - children));
    }
    if (lowest == count)
        return;
    const xcb_window_t panel = xcb_window_t(m_panel->winId());
    placeBelow(c, panel, children[lowest]);
    for (const QPointer<QWidget>& companion : std::as_const(m_companions))
        if (companion && companion->isVisible())
            placeBelow(c, xcb_window_t(companion->winId()), panel);
    m_companionsLowered = true;
    watchPanelHiding();
    xcb_flush(c);
}

void DialogStacking::raiseCompanions()
{
    if (!std::exchange(m_companionsLowered, false))
        return;
    for (const QPointer<QWidget>& companion : std::as_const(m_companions))
        if (companion && companion->isVisible())
            companion->raise();
}

void DialogStacking::watchPanelHiding()
{
    if (m_watchingPanel || !m_panel->windowHandle())
        return;
    m_watchingPanel = true;
    QObject::connect(m_panel->windowHandle(), &QWindow::visibleChanged, m_panel, [this](bool visible) {
        if (!visible)
            raiseCompanions();
    });
}

void DialogStacking::dialogClosed()
{
    if (m_windows.dialogShown())
        return;
    raiseCompanions();
    if (m_panel && m_panel->isVisible())
        m_panel->raise();
}

} // namespace platform::x11

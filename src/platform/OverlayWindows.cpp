#include "platform/OverlayWindows.h"

#include <QDialog>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <utility>

namespace platform {

namespace {

void bringToFront(QWidget* window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

void OverlayWindows::prepareFloating(QWidget* w)
{
    w->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
        | Qt::NoDropShadowWindowHint);
    w->setAttribute(Qt::WA_TranslucentBackground);
    w->setAttribute(Qt::WA_NoSystemBackground);
    w->setAttribute(Qt::WA_ShowWithoutActivating);
    w->setAttribute(Qt::WA_X11DoNotAcceptFocus);
}

void OverlayWindows::showFloatingOnTop(QWidget* w)
{
    if (!w->isVisible())
        w->show();
    w->raise();
}

bool OverlayWindows::hasKeyboardFocus(QWidget*) const
{
    return isActive();
}

void OverlayWindows::presentDialog(QWidget* dialog)
{
    m_dialogs.removeAll(nullptr);
    if (!m_dialogs.contains(dialog)) {
        m_dialogs << dialog;
        dialog->winId();
        // Told before the window leaves the screen: the keyboard handed back now is no longer
        // the dialog's as it goes, and the window manager does not move it somewhere of its own.
        QObject::connect(dialog->windowHandle(), &QWindow::visibleChanged, &m_listener, [this, dialog](bool visible) {
            if (!visible)
                dialogDown(dialog);
        });
        QObject::connect(dialog, &QObject::destroyed, &m_listener, [this, dialog] { dialogDown(dialog); });
    }
    dialogUp(dialog);
    bringToFront(dialog);
}

void OverlayWindows::addOutsideDialog(QObject* owner, std::function<void()> cancel)
{
    m_outside.emplace_back(owner, std::move(cancel));
    QObject::connect(owner, &QObject::destroyed, &m_listener, [this, owner] {
        m_outside.removeIf([owner](const auto& entry) { return entry.first.isNull() || entry.first == owner; });
        dialogDown(owner);
    });
    dialogUp(owner);
}

void OverlayWindows::closeDialogs()
{
    if (m_up.isEmpty())
        return;
    // The keyboard has no panel to come back to.
    m_closedWithPanel = true;
    // An answer may bring up another dialog.
    const QList<QPointer<QWidget>> dialogs = m_dialogs;
    for (const QPointer<QWidget>& dialog : dialogs) {
        if (!dialog || !dialog->isVisible())
            continue;
        if (auto* box = qobject_cast<QDialog*>(dialog.data()))
            box->reject();
        else
            dialog->close();
    }
    // Each cancel may end its owner, and with it its entry.
    for (const auto& [owner, cancel] : decltype(m_outside)(m_outside))
        if (owner)
            cancel();
}

void OverlayWindows::dialogUp(QObject* dialog)
{
    if (m_up.contains(dialog))
        return;
    if (m_up.isEmpty()) {
        m_closedWithPanel = false;
        dialogsOpening();
    }
    m_up << dialog;
}

void OverlayWindows::dialogDown(QObject* dialog)
{
    if (!m_up.removeOne(dialog) || !m_up.isEmpty())
        return;
    if (!std::exchange(m_closedWithPanel, false))
        dialogsGone();
}

void OverlayWindows::presentWindow(QWidget* window)
{
    // It asks nothing the panel must wait for, and may lie under another program: modal, it would
    // leave the panel deaf to every click and key meanwhile.
    window->setWindowModality(Qt::NonModal);
    if (!clearOfPanel || !clearOfPanel(window)) {
        bringToFront(window);
        return;
    }
    // The closing panel hands the keyboard back to where it came from on the next turn of the
    // loop; activated before that, the window would lose it again.
    QMetaObject::invokeMethod(window, [window] { bringToFront(window); }, Qt::QueuedConnection);
}

bool OverlayWindows::dialogShown() const
{
    return std::any_of(m_dialogs.begin(), m_dialogs.end(), [](const QPointer<QWidget>& d) { return d && d->isVisible(); });
}

} // namespace platform

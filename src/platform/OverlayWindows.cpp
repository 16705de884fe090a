#include "platform/OverlayWindows.h"

#include <QWidget>
#include <algorithm>

namespace platform {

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
    if (!m_dialogs.contains(dialog))
        m_dialogs << dialog;
    presentWindow(dialog);
}

void OverlayWindows::presentWindow(QWidget* window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

bool OverlayWindows::dialogShown() const
{
    return std::any_of(m_dialogs.begin(), m_dialogs.end(), [](const QPointer<QWidget>& d) { return d && d->isVisible(); });
}

} // namespace platform

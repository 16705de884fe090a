#include "platform/OverlayWindows.h"

#include <QWidget>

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

void OverlayWindows::orderFrontFloating(QWidget* w)
{
    if (!w->isVisible())
        w->show();
    w->raise();
}

} // namespace platform

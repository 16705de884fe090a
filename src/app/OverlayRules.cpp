#include "app/OverlayRules.h"

#include "app/NotchGeometry.h"
#include "platform/Defaults.h"

#include <cmath>
#include <limits>

namespace OverlayRules {

using NotchGeometry::maxY;
using NotchGeometry::midX;

bool inNotchZone(const QPointF& p, const QRectF& f, const QSizeF& notch)
{
    return p.y() >= maxY(f) - notch.height() && f.x() <= p.x() && p.x() <= f.x() + f.width()
        && std::abs(p.x() - midX(f)) <= notch.width() / 2;
}

bool inPrewarmZone(const QPointF& p, const QRectF& f)
{
    return p.y() > maxY(f) - 40 && std::abs(p.x() - midX(f)) < 160;
}

bool inClickZone(const QPointF& p, const QRectF& f)
{
    return p.y() >= maxY(f) - 40 && std::abs(p.x() - midX(f)) < 120;
}

QRectF grownPanelRect(const QRectF& f, const QSizeF& panel, double g)
{
    return QRectF(midX(f) - panel.width() / 2 - g, maxY(f) - panel.height() - g, panel.width() + 2 * g,
        panel.height() + 2 * g);
}

bool insideHalfOpen(const QRectF& r, const QPointF& p)
{
    return r.x() <= p.x() && p.x() < r.x() + r.width() && r.y() <= p.y() && p.y() < r.y() + r.height();
}

bool overPanel(bool visible, const QPointF& p, const QRectF& f, const QSizeF& panel)
{
    return visible && insideHalfOpen(grownPanelRect(f, panel, 2), p);
}

bool inDismissGuard(const QPointF& p, const QRectF& f, const QSizeF& panel)
{
    return insideHalfOpen(grownPanelRect(f, panel, 16), p);
}

Decision decide(const Situation& s, const std::function<bool()>& fullscreenActive)
{
    Decision d;
    d.prewarmNear = inPrewarmZone(s.pointer, s.screenFrame);
    const bool over = overPanel(s.visible, s.pointer, s.screenFrame, s.panelSize);
    const bool inNotch = inNotchZone(s.pointer, s.screenFrame, s.notchSize);
    d.forcedOpen = s.forcedOpen && !over;
    d.dismissedByKey = s.dismissedByKey;

    bool want = false;
    if (inNotch && !s.openOnClick)
        want = true;
    else if (inNotch && (s.visible || s.dragging || over))
        want = true;
    else if (over || d.forcedOpen)
        want = true;
    else if (s.visible)
        want = s.secondsSinceTabSwitch < kTabSwitchGraceSeconds || s.holdOpen || s.pinned || s.settingsOpen;

    if (d.dismissedByKey) {
        if (inNotch || inDismissGuard(s.pointer, s.screenFrame, s.panelSize))
            want = false;
        else
            d.dismissedByKey = false;
    }
    if (want && !s.visible && s.hideFullscreen && !s.dragging)
        want = !fullscreenActive();
    d.selectShelf = s.dragging && inNotch && !s.visible && s.fileDragOffered;
    d.want = want;
    return d;
}

Plan plan(bool want, bool visible, bool showPending, bool hidePending, bool dragging, double openDelay)
{
    Plan p;
    if (want == visible) {
        p.cancelHide = want;
        p.cancelShow = !want;
    } else if (want) {
        if (!showPending)
            p.showAfterSeconds = dragging ? 0.0 : openDelay;
    } else {
        p.cancelShow = true;
        p.scheduleHide = !hidePending;
    }
    return p;
}

bool clickOpens(const QPointF& p, const QRectF& f, bool onClick, bool visible, bool hideFullscreen,
    const std::function<bool()>& fullscreenActive)
{
    if (!onClick || visible || !inClickZone(p, f))
        return false;
    return !hideFullscreen || !fullscreenActive();
}

bool fullscreenAnswer(const std::optional<std::vector<platform::WindowInfo>>& windows, const QSizeF& screen,
    qint64 ownPid)
{
    if (!windows)
        return false;
    for (const platform::WindowInfo& w : *windows) {
        if (w.layer == 0 && w.pid != ownPid && std::abs(w.bounds.width() - screen.width()) < 1
            && std::abs(w.bounds.height() - screen.height()) < 1)
            return true;
    }
    return false;
}

double openDelay(const platform::Defaults& d)
{
    return d.doubleValue(QStringLiteral("open_delay"), 0.1);
}

bool openOnClick(const platform::Defaults& d)
{
    return d.boolValue(QStringLiteral("open_on_click"), false);
}

bool hideInFullscreen(const platform::Defaults& d)
{
    return d.boolValue(QStringLiteral("hide_fullscreen"), true);
}

int toMilliseconds(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0)
        return 0;
    return int(std::min(std::round(seconds * 1000.0), double(std::numeric_limits<int>::max())));
}

} // namespace OverlayRules

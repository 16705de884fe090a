#pragma once

// The program launched in the test process on the test's X server, with its panel opened by the
// shortcut, and a hand that points and clicks through XTest. The program runs in the test's own
// process so that a test can find the widgets it aims at.
#include "ShownWidgets.h"
#include "panel/LiveActivityCenter.h"
#include "platform/Defaults.h"
#include "shell/AppDelegate.h"
#include "shell/ContentView.h"
#include "shell/OverlayManager.h"
#include "support/TestEnvironment.h"
#include "support/X11Driver.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace testing::orvinta {

// Where a widget's centre is on the screen: through the panel's scene, its scale included.
inline QPoint centreOf(const QWidget* w)
{
    const QWidget* root = w->window();
    const QGraphicsProxyWidget* proxy = root->graphicsProxyWidget();
    if (!proxy || !proxy->scene() || proxy->scene()->views().isEmpty())
        return w->mapToGlobal(w->rect().center());
    const QGraphicsView* view = proxy->scene()->views().constFirst();
    const QPointF inScene = proxy->mapToScene(QPointF(w->mapTo(root, w->rect().center())));
    return view->viewport()->mapToGlobal(view->mapFromScene(inScene));
}

class PanelX11Fixture {
protected:
    // Launches the program once, as a user past the first run with every tab on.
    bool launch()
    {
        if (!delegate) {
            delegate = std::make_unique<AppDelegate>(QStringList { "orvinta" }, defaults,
                [](int ms, QObject* context, std::function<void()> fn) { QTimer::singleShot(ms, context, std::move(fn)); });
            delegate->applicationDidFinishLaunching();
        }
        return waitUntil([&] { return overlay() && overlay()->window(); }, 10000);
    }

    // The panel open on tab, its animation at rest; pinned, it stays open while the pointer
    // works elsewhere, and otherwise until the pointer has once been over it and left.
    ContentView* openPanel(const QString& tab, bool pinned)
    {
        defaults.setString("selected_tab", tab);
        if (!launch())
            return nullptr;
        center.setPinned(pinned);
        if (!overlay()->isOverlayVisible())
            overlay()->toggleFromShortcut();
        if (!waitUntil([&] { return center.panelOpen(); }, 10000))
            return nullptr;
        ContentView* view = overlay()->window()->findChild<ContentView*>();
        return waitUntil([&] { return view && view->isShown() && settled(view); }, 10000) ? view : nullptr;
    }

    OverlayManager* overlay() const { return delegate->overlayManager(); }
    uint32_t panelWindow() const { return uint32_t(overlay()->window()->winId()); }
    // The pointer comes to the point of the panel and rests there until the panel takes it, as a
    // hand does.
    void pointAt(const QPoint& at)
    {
        hand.glideTo(at, 6);
        EXPECT_TRUE(waitUntil([&] { return hand.takesPointerAt(panelWindow(), at); }));
    }
    void clickOn(const QPoint& at, int button = 1)
    {
        pointAt(at);
        hand.press(button);
        hand.release(button);
    }

    X11Driver hand;
    platform::Defaults& defaults = platform::Defaults::shared();
    LiveActivityCenter& center = LiveActivityCenter::shared();
    std::unique_ptr<AppDelegate> delegate;
};

} // namespace testing::orvinta

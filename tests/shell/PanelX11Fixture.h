#pragma once

// The program launched in the test process on the test's X server, with its panel opened by the
// shortcut, and a hand that points and clicks through XTest. The program runs in the test's own
// process so that a test can find the widgets it aims at.
#include "ShownWidgets.h"
#include "panel/LiveActivityCenter.h"
#include "platform/Defaults.h"
#include "settings/SettingsWindowController.h"
#include "shell/AppDelegate.h"
#include "shell/ContentView.h"
#include "shell/OverlayManager.h"
#include "support/TestEnvironment.h"
#include "support/X11Driver.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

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

// Where a widget is on the screen, around its centre there.
inline QRect screenRect(const QWidget* w)
{
    const QPoint centre = centreOf(w);
    return QRect(centre - QPoint(w->width() / 2, w->height() / 2), w->size());
}

// Where a widget is on the screen, through the panel's scene and its scale.
inline QRect rectOnScreen(const QWidget* w)
{
    const QWidget* root = w->window();
    const QGraphicsProxyWidget* proxy = root->graphicsProxyWidget();
    if (!proxy || !proxy->scene() || proxy->scene()->views().isEmpty())
        return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
    const QGraphicsView* view = proxy->scene()->views().constFirst();
    const QRectF inScene = proxy->mapToScene(QRectF(w->mapTo(root, QPoint(0, 0)), w->size())).boundingRect();
    const QRect inView = view->mapFromScene(inScene).boundingRect();
    return QRect(view->viewport()->mapToGlobal(inView.topLeft()), inView.size());
}

class PanelX11Fixture {
protected:
    // Where the pointer waits, away from the notch and the panel.
    static constexpr QPoint kAway { 1300, 850 };
    static constexpr uint32_t kReturn = 0xff0d;

    // The start of every launch: the server with or without a compositor, the pointer away, and a
    // user past the first run (prepareLaunch).
    bool prepare(bool compositor)
    {
        if (!hand.setCompositor(compositor))
            return false;
        hand.moveTo(kAway);
        prepareLaunch(defaults);
        return true;
    }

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

    // The panel opened on tab by resting on the notch, as a user opens it: it does not take the
    // keyboard until it is clicked. Pinned, it stays open while the pointer works elsewhere.
    ContentView* openByHover(const QString& tab)
    {
        defaults.setString("selected_tab", tab);
        if (!launch())
            return nullptr;
        center.setPinned(true);
        hand.glideTo(QPoint(720, 6), 20);
        if (!waitUntil([&] { return center.panelOpen(); }, 10000))
            return nullptr;
        ContentView* view = overlay()->window()->findChild<ContentView*>();
        return waitUntil([&] { return view && view->isShown() && settled(view); }, 10000) ? view : nullptr;
    }

    // The panel open on a page of the settings, pinned, its animation at rest.
    QWidget* openSettings(const QString& page)
    {
        defaults.setString("settings_page", page);
        ContentView* view = openPanel("home", true);
        if (!view)
            return nullptr;
        SettingsWindowController::show(center);
        if (!waitUntil([&] { return center.settingsOpen(); }))
            return nullptr;
        return waitUntil([&] { return view->settingsPage() && view->settingsPage()->isVisible() && settled(view); })
            ? view->settingsPage()
            : nullptr;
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

// A test of the program run twice, with and without a compositor, each run started by prepare().
class PanelX11Test : public ::testing::TestWithParam<bool>, protected PanelX11Fixture {
protected:
    void SetUp() override { ASSERT_TRUE(prepare(GetParam())); }
};

// The names of a PanelX11Test's two runs.
inline std::string compositorName(const ::testing::TestParamInfo<bool>& info)
{
    return info.param ? "WithCompositor" : "WithoutCompositor";
}

} // namespace testing::orvinta

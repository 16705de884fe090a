#pragma once

// The real program's panel on an X server with openbox, with a compositor or without one (the
// test's parameter). The pointer and its buttons come in through XTest, as a user's would, so
// every event takes the way through the panel's graphics scene.
#include "panel/LiveActivityCenter.h"
#include "platform/Defaults.h"
#include "platform/GlobalHotKey.h"
#include "platform/Platform.h"
#include "platform/SecretStore.h"
#include "shell/AppDelegate.h"
#include "shell/ContentView.h"
#include "shell/OverlayManager.h"
#include "support/TestEnvironment.h"
#include "support/X11Driver.h"
#include "support/fakes/FakeGlobalHotKey.h"
#include "support/fakes/FakeSecretStore.h"

#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace testing::orvinta {

// The visible widget of type T that matches.
template <class T = QWidget>
T* shown(const std::function<bool(T*)>& match = {})
{
    for (QWidget* w : QApplication::allWidgets())
        if (auto* t = qobject_cast<T*>(w); t && t->isVisible() && (!match || match(t)))
            return t;
    return nullptr;
}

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

class PanelX11Fixture : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(hand.setCompositor(GetParam()));
        hand.moveTo(QPoint(1300, 850));
        platform::Platform::install<platform::SecretStore>(std::make_shared<FakeSecretStore>());
        platform::Platform::install<platform::GlobalHotKey>(std::make_shared<FakeGlobalHotKey>());
        defaults.setBool("onboarding_done", true);
        defaults.setBool("welcome_shown", true);
        defaults.setString("disabled_tabs", "");
    }

    // The program as launched, its panel opened by the shortcut on tab.
    ContentView* openPanel(const QString& tab)
    {
        defaults.setString("selected_tab", tab);
        if (!delegate) {
            delegate = std::make_unique<AppDelegate>(QStringList { "orvinta" }, defaults,
                [](int ms, QObject* context, std::function<void()> fn) { QTimer::singleShot(ms, context, std::move(fn)); });
            delegate->applicationDidFinishLaunching();
            EXPECT_TRUE(waitUntil([&] { return overlay() && overlay()->window(); }, 10000));
        }
        if (!overlay()->isOverlayVisible)
            overlay()->toggleFromShortcut();
        EXPECT_TRUE(waitUntil([&] { return center.panelOpen(); }, 10000));
        ContentView* view = overlay()->window()->findChild<ContentView*>();
        EXPECT_TRUE(waitUntil([&] { return view && view->isShown() && settled(view); }, 10000));
        return view;
    }

    // The open and close animation has come to rest.
    static bool settled(ContentView* view)
    {
        const QSizeF before = view->drawnSize();
        QTest::qWait(120);
        return before == view->drawnSize() && before.height() > 100;
    }

    OverlayManager* overlay() const { return delegate->overlayManager(); }
    uint32_t panelWindow() const { return uint32_t(overlay()->window()->winId()); }
    // The pointer comes to the widget and rests there until the panel takes it, as a hand does.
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

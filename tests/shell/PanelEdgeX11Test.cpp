// Where the open panel meets the rest of the desktop, in the real program's overlay on an X server
// with openbox, with and without a compositor. The pointer and its buttons come in through XTest,
// as a user's would, so every event takes the way through the panel's graphics scene.
#include "clipboard/ImageConverter.h"
#include "clipboard/ShelfStore.h"
#include "panel/LiveActivityCenter.h"
#include "platform/Defaults.h"
#include "platform/GlobalHotKey.h"
#include "platform/Platform.h"
#include "platform/SecretStore.h"
#include "settings/DisplaySettings.h"
#include "settings/SettingsWindowController.h"
#include "settings/ToolsSettings.h"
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
#include <QImage>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>

using testing::orvinta::DragSourceProgram;
using testing::orvinta::waitUntil;
using testing::orvinta::X11Driver;

namespace {

const QPoint kAway(1300, 850);

// The visible widget of type T that matches.
template <class T = QWidget>
T* shown(const std::function<bool(T*)>& match = {})
{
    for (QWidget* w : QApplication::allWidgets())
        if (auto* t = qobject_cast<T*>(w); t && t->isVisible() && (!match || match(t)))
            return t;
    return nullptr;
}

// The visible widget with that object name or accessible name.
QWidget* named(const QString& name)
{
    return shown<QWidget>([&](QWidget* w) { return w->objectName() == name || w->accessibleName() == name; });
}

// Where a widget's centre is on the screen: through the panel's scene, its scale included.
QPoint centreOf(const QWidget* w)
{
    const QWidget* root = w->window();
    const QGraphicsProxyWidget* proxy = root->graphicsProxyWidget();
    if (!proxy || !proxy->scene() || proxy->scene()->views().isEmpty())
        return w->mapToGlobal(w->rect().center());
    const QGraphicsView* view = proxy->scene()->views().constFirst();
    const QPointF inScene = proxy->mapToScene(QPointF(w->mapTo(root, w->rect().center())));
    return view->viewport()->mapToGlobal(view->mapFromScene(inScene));
}

class PanelEdgeX11Test : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(hand.setCompositor(GetParam()));
        hand.moveTo(kAway);
        platform::Platform::install<platform::SecretStore>(std::make_shared<testing::orvinta::FakeSecretStore>());
        platform::Platform::install<platform::GlobalHotKey>(std::make_shared<testing::orvinta::FakeGlobalHotKey>());
        defaults.setBool("onboarding_done", true);
        defaults.setBool("welcome_shown", true);
        defaults.setString("disabled_tabs", "");
    }

    // The program as launched, with its panel open on tab and pinned, so that it stays open
    // while the pointer works elsewhere.
    ContentView* openPanel(const QString& tab)
    {
        defaults.setString("selected_tab", tab);
        if (!delegate) {
            delegate = std::make_unique<AppDelegate>(QStringList { "orvinta" }, defaults,
                [](int ms, QObject* context, std::function<void()> fn) { QTimer::singleShot(ms, context, std::move(fn)); });
            delegate->applicationDidFinishLaunching();
            EXPECT_TRUE(waitUntil([&] { return overlay() && overlay()->window(); }, 10000));
        }
        center.setPinned(true);
        if (!overlay()->isOverlayVisible)
            overlay()->toggleFromShortcut();
        EXPECT_TRUE(waitUntil([&] { return center.panelOpen(); }, 10000));
        ContentView* view = overlay()->window()->findChild<ContentView*>();
        EXPECT_TRUE(waitUntil([&] { return view && view->isShown() && settled(view); }, 10000));
        return view;
    }

    void openSettings(const QString& page)
    {
        defaults.setString("settings_page", page);
        openPanel("home");
        SettingsWindowController::show(center);
        EXPECT_TRUE(waitUntil([&] { return center.settingsOpen(); }));
        ContentView* view = overlay()->window()->findChild<ContentView*>();
        EXPECT_TRUE(waitUntil([&] { return view->settingsPage() && view->settingsPage()->isVisible() && settled(view); }));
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

} // namespace

// Files dragged from another program onto each of the panel's drop targets are taken: the
// source hears that they were copied, and the target has them.
TEST_P(PanelEdgeX11Test, FilesDroppedFromAnotherProgramLand)
{
    const QString picture = testing::orvinta::homeDir() + "/Desktop/photo.png";
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(picture));
    const QUrl url = QUrl::fromLocalFile(picture);

    const struct {
        const char* tab;
        const char* target;
        std::function<bool()> landed;
    } cases[] = {
        { "shelf", "shelfDropZone", [&] { return ShelfStore::shared().files().contains(url); } },
        // No device answers here: that the drop was taken is what counts.
        { "shelf", "Send to Device", [] { return true; } },
        { "files", "imageDropZone", [] { return ImageConverter::shared().busy() > 0 || !ImageConverter::shared().results().isEmpty(); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        openPanel(c.tab);
        QWidget* target = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (target = named(c.target)) != nullptr; }));
        DragSourceProgram source("files", picture);
        ASSERT_TRUE(source.ready());
        hand.moveTo(source.centre());
        hand.press();
        hand.glideTo(centreOf(target));
        pointAt(centreOf(target) + QPoint(6, 4));
        hand.release();
        EXPECT_EQ(source.outcome(), "copy");
        EXPECT_TRUE(waitUntil(c.landed));
    }
}

// Pointer drags in the settings reach the widget under the pointer: a row of the Tabs page is
// dragged below the next one, a click on a display's tile chooses it.
TEST_P(PanelEdgeX11Test, SettingsTakePointerDrags)
{
    openSettings("tabs");
    QList<ToolsSettingsRow*> rows;
    ASSERT_TRUE(waitUntil([&] {
        rows.clear();
        for (QWidget* w : QApplication::allWidgets())
            if (auto* row = qobject_cast<ToolsSettingsRow*>(w); row && row->isVisible() && row->index())
                rows << row;
        std::sort(rows.begin(), rows.end(), [](auto* a, auto* b) { return *a->index() < *b->index(); });
        return rows.size() >= 3;
    }));
    const QString first = rows[0]->tab().id;
    const QPoint grip = rows[0]->mapToGlobal(QPoint(6, rows[0]->height() / 2));
    const QPoint below = rows[2]->mapToGlobal(QPoint(6, rows[2]->height() / 2));
    pointAt(grip);
    hand.press();
    hand.glideTo(below);
    hand.release();
    EXPECT_TRUE(waitUntil([&] {
        const QStringList order = defaults.stringValue("tab_order", "").split(',');
        return !order.isEmpty() && order.first() != first && order.contains(first);
    })) << defaults.stringValue("tab_order", "").toStdString();

    center.setSettingsOpen(false);
    openSettings("display");
    DisplayPicture* picture = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (picture = shown<DisplayPicture>()) != nullptr; }));
    clickOn(picture->mapToGlobal(picture->tileRect(0).center().toPoint()));
    EXPECT_TRUE(waitUntil([&] { return defaults.stringValue("display_choice", "auto") != "auto"; }));
}

INSTANTIATE_TEST_SUITE_P(Compositor, PanelEdgeX11Test, ::testing::Bool(),
    [](const auto& info) { return info.param ? "WithCompositor" : "WithoutCompositor"; });

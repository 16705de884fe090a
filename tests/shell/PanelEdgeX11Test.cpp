// Where the open panel meets the rest of the desktop, in the real program's overlay on an X server
// with openbox, with and without a compositor. The pointer and its buttons come in through XTest,
// as a user's would, so every event takes the way through the panel's graphics scene.
#include "PanelX11Fixture.h"
#include "clipboard/ImageConverter.h"
#include "clipboard/ShelfStore.h"
#include "panel/LiveActivityCenter.h"
#include "platform/Defaults.h"
#include "platform/Platform.h"
#include "settings/DisplaySettings.h"
#include "settings/ToolsSettings.h"
#include "shell/AppDelegate.h"
#include "shell/ContentView.h"
#include "shell/OverlayManager.h"
#include "support/TestEnvironment.h"
#include "support/X11Driver.h"

#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>

using testing::orvinta::centreOf;
using testing::orvinta::DragSourceProgram;
using testing::orvinta::named;
using testing::orvinta::settled;
using testing::orvinta::shown;
using testing::orvinta::waitUntil;
using testing::orvinta::X11Driver;

namespace {

class PanelEdgeX11Test : public ::testing::TestWithParam<bool>, protected testing::orvinta::PanelX11Fixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(hand.setCompositor(GetParam()));
        hand.moveTo(kAway);
        testing::orvinta::prepareLaunch(defaults);
    }

    // The panel open on tab and pinned, so that it stays open while the pointer works elsewhere.
    ContentView* openPanel(const QString& tab)
    {
        ContentView* view = PanelX11Fixture::openPanel(tab, true);
        EXPECT_TRUE(view);
        return view;
    }

};

} // namespace

namespace {

// A small picture on the test home's desktop, for a drag source to offer; empty if not saved.
QString desktopPicture(const QString& name)
{
    const QString path = testing::orvinta::homeDir() + "/Desktop/" + name;
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return image.save(path) ? path : QString();
}

} // namespace

// Files dragged from another program onto each of the panel's drop targets are taken: the
// source hears that they were copied, and the target has them.
TEST_P(PanelEdgeX11Test, FilesDroppedFromAnotherProgramLand)
{
    const QString picture = desktopPicture("photo.png");
    ASSERT_FALSE(picture.isEmpty());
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

// A file dragged onto the closed notch opens the panel there; let go of over the notch once the
// panel is open, without a further move, it lands on the shelf.
TEST_P(PanelEdgeX11Test, FilesLetGoOfOverTheNotchOfTheOpenedPanelLandOnTheShelf)
{
    const QString picture = desktopPicture("notch.png");
    ASSERT_FALSE(picture.isEmpty());
    const QUrl url = QUrl::fromLocalFile(picture);

    defaults.setString("selected_tab", "home");
    ASSERT_TRUE(launch());
    DragSourceProgram source("files", picture);
    ASSERT_TRUE(source.ready());
    hand.moveTo(source.centre());
    hand.press();
    // The simulated notch hangs from the middle of the 1440-wide screen's top edge.
    hand.glideTo(QPoint(720, 10));
    ASSERT_TRUE(waitUntil([&] { return center.panelOpen(); }, 10000));
    ContentView* view = overlay()->window()->findChild<ContentView*>();
    ASSERT_TRUE(waitUntil([&] { return view && view->isShown() && settled(view); }, 10000));
    hand.release();
    EXPECT_EQ(source.outcome(), "copy");
    EXPECT_TRUE(waitUntil([&] { return ShelfStore::shared().files().contains(url); }));
    EXPECT_EQ(defaults.stringValue("selected_tab", ""), "shelf");
}

// Pointer drags in the settings reach the widget under the pointer: a row of the Tabs page is
// dragged below the next one, a click on a display's tile chooses it.
TEST_P(PanelEdgeX11Test, SettingsTakePointerDrags)
{
    ASSERT_TRUE(openSettings("tabs"));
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
    ASSERT_TRUE(openSettings("display"));
    DisplayPicture* picture = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (picture = shown<DisplayPicture>()) != nullptr; }));
    clickOn(picture->mapToGlobal(picture->tileRect(0).center().toPoint()));
    EXPECT_TRUE(waitUntil([&] { return defaults.stringValue("display_choice", "auto") != "auto"; }));
}

INSTANTIATE_TEST_SUITE_P(Compositor, PanelEdgeX11Test, ::testing::Bool(),
    [](const auto& info) { return info.param ? "WithCompositor" : "WithoutCompositor"; });

#include "app/ThemeManager.h"
#include "panel/LiveActivityCenter.h"
#include "platform/Defaults.h"
#include "platform/NotificationHub.h"
#include "shell/ContentView.h"
#include "shell/OverlayManager.h"
#include "platform/Platform.h"
#include "support/TestEnvironment.h"
#include "support/fakes/FakeSecretStore.h"
#include "support/fakes/FakeClock.h"
#include "support/fakes/FakeOverlayWindows.h"
#include "support/fakes/FakePointerMonitor.h"
#include "support/fakes/FakeScreens.h"
#include "support/fakes/FakeWindowList.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using testing::orvinta::waitUntil;

namespace {

const QRectF kFrame(0, 0, 1440, 900);
const QPointF kOnNotch(720, 890);
const QPointF kOnPanel(720, 700);
const QPointF kFarAway(100, 100);
const QPointF kClickZone(720 + 100, 870);

// One overlay over fake screens, pointer, window list and window system, with its own settings
// and notch state.
class OverlayManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        screens->list = { { "DP-1", kFrame, 0, std::nullopt, std::nullopt } };
        platform::Platform::install<platform::Screens>(screens);
        platform::Platform::install<platform::PointerMonitor>(pointer);
        platform::Platform::install<platform::WindowList>(windowList);
        platform::Platform::install<platform::OverlayWindows>(windows);
        platform::Platform::install<platform::Clock>(clock);
        platform::Platform::install<platform::SecretStore>(std::make_shared<testing::orvinta::FakeSecretStore>());
        pointer->where = kFarAway;
    }

    OverlayManager& make()
    {
        manager = std::make_unique<OverlayManager>(defaults, center, theme);
        QCoreApplication::processEvents();
        return *manager;
    }

    // Moves the pointer and lets the overlay's queued work run.
    void moveTo(QPointF p)
    {
        pointer->moveTo(p);
        QCoreApplication::processEvents();
    }

    // The panel stays in the given state for ms.
    bool staysOpen(bool open, int ms)
    {
        return !waitUntil([&] { return center.panelOpen() != open; }, ms);
    }

    void addFullscreenWindow() { windowList->windows->push_back({ 0, 99999, QRectF(0, 0, 1440, 900) }); }

    std::shared_ptr<testing::orvinta::FakeScreens> screens = std::make_shared<testing::orvinta::FakeScreens>();
    std::shared_ptr<testing::orvinta::FakePointerMonitor> pointer = std::make_shared<testing::orvinta::FakePointerMonitor>();
    std::shared_ptr<testing::orvinta::FakeWindowList> windowList = std::make_shared<testing::orvinta::FakeWindowList>();
    std::shared_ptr<testing::orvinta::FakeOverlayWindows> windows = std::make_shared<testing::orvinta::FakeOverlayWindows>();
    std::shared_ptr<testing::orvinta::FakeClock> clock = std::make_shared<testing::orvinta::FakeClock>();
    platform::Defaults defaults { testing::orvinta::homeDir() + "/overlay.json" };
    LiveActivityCenter center;
    ThemeManager theme { defaults };
    std::unique_ptr<OverlayManager> manager;
};

} // namespace

TEST_F(OverlayManagerTest, BuildsBothWindowsAtTheTopCentre)
{
    OverlayManager& m = make();
    ASSERT_TRUE(m.window());
    ASSERT_TRUE(m.pillWindow());
    EXPECT_EQ(m.window()->geometry(), QRect(720 - 481, 0, 962, 635));
    EXPECT_EQ(m.pillWindow()->geometry(), QRect(720 - 229, 0, 458, 32));
    EXPECT_EQ(center.notchSize(), QSizeF(146, 24));
    // The closed panel's window stays off the screen; the pill is shown.
    EXPECT_FALSE(m.window()->isVisible());
    EXPECT_TRUE(m.pillWindow()->isVisible());
    EXPECT_TRUE(m.pillWindow()->testAttribute(Qt::WA_TransparentForMouseEvents)
        || m.pillWindow()->windowFlags().testFlag(Qt::WindowTransparentForInput));
    // Closed: no clicks taken, only the notch drawn.
    EXPECT_EQ(windows->input.value(m.window()), QRegion());
    EXPECT_EQ(windows->drawn.value(m.window()), QRegion(481 - 73, 0, 146, 24));
    EXPECT_TRUE(center.prewarm());
}

// Start-up shows the pill first and settles once; the panel's root view waits for the pointer to
// near the notch (it is built ahead of the open) or for an open by other means.
TEST_F(OverlayManagerTest, ThePanelContentWaitsForThePointerOrTheFirstOpen)
{
    const auto content = [&] { return manager->window()->findChild<ContentView*>(); };
    manager = std::make_unique<OverlayManager>(defaults, center, theme);
    QSignalSpy settled(manager.get(), &OverlayManager::launchSettled);
    EXPECT_TRUE(waitUntil([&] { return settled.count() == 1; }));
    // Later frames of the pill settle nothing again.
    manager->pillWindow()->update();
    QTest::qWait(50);
    EXPECT_EQ(settled.count(), 1);
    // Warm for its first seconds, yet nothing is built while the pointer is away.
    EXPECT_TRUE(center.prewarm());
    EXPECT_EQ(content(), nullptr);
    moveTo(QPointF(720 + 150, 870));
    ASSERT_NE(content(), nullptr);
    EXPECT_FALSE(center.panelOpen());

    manager = std::make_unique<OverlayManager>(defaults, center, theme);
    manager->toggleFromShortcut();
    ASSERT_TRUE(waitUntil([&] { return center.panelOpen(); }));
    EXPECT_NE(content(), nullptr);
}

TEST_F(OverlayManagerTest, HoverOpensAfterTheDelayAndLeavingClosesAfterTheGrace)
{
    defaults.setDouble("open_delay", 0.2);
    make();
    QElapsedTimer t;
    t.start();
    moveTo(kOnNotch);
    ASSERT_TRUE(waitUntil([&] { return center.panelOpen(); }, 2000));
    EXPECT_TRUE(waitUntil([&] { return manager->window()->isVisible(); }));
    EXPECT_GE(t.elapsed(), 190);
    EXPECT_TRUE(manager->isOverlayVisible());
    // Clicks are taken over the panel only, and only while the pointer is there.
    moveTo(kOnPanel);
    EXPECT_EQ(windows->input.value(manager->window()), QRegion(481 - 242, 0, 484, 302));
    EXPECT_EQ(windows->drawn.value(manager->window()), QRegion(481 - 242, 0, 484, 302));

    // The grace is counted from the move, so the clock starts before it.
    t.restart();
    moveTo(kFarAway);
    EXPECT_TRUE(center.panelOpen());
    EXPECT_EQ(windows->input.value(manager->window()), QRegion());
    ASSERT_TRUE(waitUntil([&] { return !center.panelOpen(); }, 2000));
    EXPECT_GE(t.elapsed(), 45);
    EXPECT_EQ(windows->input.value(manager->window()), QRegion());
    // The closing animation may still draw the panel; afterwards only the notch is left, and the
    // window leaves the screen until the next open.
    EXPECT_TRUE(waitUntil([&] { return windows->drawn.value(manager->window()) == QRegion(481 - 73, 0, 146, 24); }));
    EXPECT_TRUE(waitUntil([&] { return !manager->window()->isVisible(); }));
}

// A menu of the panel may reach beyond it: with the pointer on the menu the panel stays, and a
// panel closed by the shortcut takes its menu with it.
TEST_F(OverlayManagerTest, AnOpenMenuHoldsThePanelAndGoesWithIt)
{
    defaults.setDouble("open_delay", 0);
    make();
    moveTo(kOnNotch);
    ASSERT_TRUE(waitUntil([&] { return center.panelOpen(); }, 2000));
    moveTo(kOnPanel);
    QMenu menu;
    menu.addAction("Pause recording");
    menu.popup(QPoint(700, 280));
    ASSERT_TRUE(waitUntil([&] { return QApplication::activePopupWidget() == &menu; }));
    moveTo(kFarAway);
    EXPECT_TRUE(staysOpen(true, 300));

    manager->toggleFromShortcut();
    EXPECT_TRUE(waitUntil([&] { return !center.panelOpen(); }));
    EXPECT_TRUE(waitUntil([&] { return !menu.isVisible(); }));
}

TEST_F(OverlayManagerTest, CrossingTheNotchQuicklyNeverOpens)
{
    make();
    moveTo(kOnNotch);
    moveTo(kFarAway);
    EXPECT_TRUE(staysOpen(false, 400));
}

TEST_F(OverlayManagerTest, CloseRequestKeepsItClosedUntilThePointerHasLeft)
{
    make();
    moveTo(kOnNotch);
    ASSERT_TRUE(waitUntil([&] { return center.panelOpen(); }));
    platform::NotificationHub::shared().post("OrvintaClosePanel");
    ASSERT_TRUE(waitUntil([&] { return !center.panelOpen(); }));
    EXPECT_TRUE(manager->dismissedByKey());
    moveTo(kOnNotch + QPointF(5, 0));
    moveTo(kOnPanel);
    EXPECT_TRUE(staysOpen(false, 300));
    moveTo(kFarAway);
    EXPECT_FALSE(manager->dismissedByKey());
    moveTo(kOnNotch);
    EXPECT_TRUE(waitUntil([&] { return center.panelOpen(); }));
}

// The shortcut ignores the Escape guard: it opens under the resting pointer and stays open,
// and leaving then closes it as after any open.
TEST_F(OverlayManagerTest, ShortcutOpensAfterACloseRequestWhileThePointerRestsOnThePanel)
{
    make();
    moveTo(kOnNotch);
    ASSERT_TRUE(waitUntil([&] { return center.panelOpen(); }));
    moveTo(kOnPanel);
    platform::NotificationHub::shared().post("OrvintaClosePanel");
    ASSERT_TRUE(waitUntil([&] { return !center.panelOpen(); }));
    manager->toggleFromShortcut();
    ASSERT_TRUE(waitUntil([&] { return center.panelOpen(); }));
    EXPECT_FALSE(manager->dismissedByKey());
    moveTo(kOnPanel + QPointF(3, 0));
    EXPECT_TRUE(staysOpen(true, 500));
    moveTo(kFarAway);
    ASSERT_TRUE(waitUntil([&] { return !center.panelOpen(); }));
    moveTo(kOnNotch);
    EXPECT_TRUE(waitUntil([&] { return center.panelOpen(); }));
}

TEST_F(OverlayManagerTest, EscapeClosesOnlyWhenThePanelHasTheKeyboard)
{
    make();
    QLineEdit other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &other; }));
    moveTo(kOnNotch);
    ASSERT_TRUE(waitUntil([&] { return center.panelOpen(); }));
    // The offscreen platform activates every window it shows, which X does not do for the panel.
    ASSERT_TRUE(waitUntil([&] { return manager->window()->isVisible(); }));
    other.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &other; }));
    QTest::keyClick(&other, Qt::Key_Escape);
    EXPECT_TRUE(staysOpen(true, 200));
    EXPECT_EQ(windows->focusTaken, 0);

    // A click on the panel while another window has the keyboard takes it.
    moveTo(kOnPanel);
    QTest::mouseClick(manager->window(), Qt::LeftButton, {}, QPoint(481, 100));
    ASSERT_TRUE(waitUntil([&] { return windows->focusTaken == 1; }));
    manager->window()->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == manager->window(); }));
    QTest::keyClick(manager->window(), Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !center.panelOpen(); }));
    EXPECT_EQ(windows->focusGivenBack, 1);
}

TEST_F(OverlayManagerTest, ShortcutOpenStaysUntilThePointerHasBeenOverThePanel)
{
    make();
    manager->toggleFromShortcut();
    ASSERT_TRUE(waitUntil([&] { return center.panelOpen(); }));
    EXPECT_TRUE(waitUntil([&] { return windows->focusTaken == 1; }));
    moveTo(kFarAway + QPointF(1, 1));
    EXPECT_TRUE(staysOpen(true, 300));
    moveTo(kOnPanel);
    EXPECT_FALSE(manager->isForcedOpen());
    moveTo(kFarAway);
    EXPECT_TRUE(waitUntil([&] { return !center.panelOpen(); }));
}

// The first run opens a closed panel until the pointer has been over it; one the user opened
// by hovering is left as it is.
TEST_F(OverlayManagerTest, OpenUntilVisitedLeavesAnOpenPanelAlone)
{
    make();
    moveTo(kOnNotch);
    ASSERT_TRUE(waitUntil([&] { return center.panelOpen(); }));
    manager->openUntilVisited();
    EXPECT_FALSE(manager->isForcedOpen());
    moveTo(kFarAway);
    EXPECT_TRUE(waitUntil([&] { return !center.panelOpen(); }));

    manager->openUntilVisited();
    EXPECT_TRUE(manager->isForcedOpen());
    ASSERT_TRUE(waitUntil([&] { return center.panelOpen(); }));
    EXPECT_TRUE(staysOpen(true, 300));
}

TEST_F(OverlayManagerTest, OpenNotificationAndShortcutCloseClearPinned)
{
    make();
    platform::NotificationHub::shared().post("OrvintaOpenPanel");
    ASSERT_TRUE(waitUntil([&] { return center.panelOpen(); }));
    moveTo(kOnPanel);
    center.setPinned(true);
    moveTo(kFarAway);
    EXPECT_TRUE(staysOpen(true, 300));
    manager->toggleFromShortcut();
    EXPECT_TRUE(waitUntil([&] { return !center.panelOpen(); }));
    EXPECT_FALSE(center.pinned());
}

TEST_F(OverlayManagerTest, ClickModeOpensOnAClickNearTheTop)
{
    defaults.setBool("open_on_click", true);
    make();
    moveTo(kOnNotch);
    EXPECT_TRUE(staysOpen(false, 300));
    moveTo(QPointF(720 + 130, 870));
    pointer->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(staysOpen(false, 100));
    moveTo(kClickZone);
    pointer->click();
    ASSERT_TRUE(waitUntil([&] { return center.panelOpen(); }));
    moveTo(kOnNotch);
    EXPECT_TRUE(staysOpen(true, 200));
    moveTo(kFarAway);
    EXPECT_TRUE(waitUntil([&] { return !center.panelOpen(); }));
}

TEST_F(OverlayManagerTest, FullscreenWindowRefusesHoverAndClickButNotTheShortcut)
{
    addFullscreenWindow();
    make();
    moveTo(kOnNotch);
    EXPECT_TRUE(staysOpen(false, 300));
    defaults.setBool("open_on_click", true);
    moveTo(kClickZone);
    pointer->click();
    EXPECT_TRUE(staysOpen(false, 100));
    // The answer is cached for a second.
    const int reads = windowList->reads;
    for (int i = 0; i < 20; ++i) {
        moveTo(kOnNotch + QPointF(i % 3, 0));
        pointer->click();
    }
    EXPECT_EQ(windowList->reads, reads);
    clock->advance(1000);
    EXPECT_TRUE(waitUntil([&] { return center.fullscreenActive(); }, 2000));

    manager->toggleFromShortcut();
    EXPECT_TRUE(waitUntil([&] { return center.panelOpen(); }));
}

// The clock stands still here: what the pill hears of full-screen windows comes from the window
// list's and the screens' announcements, each of which drops the answer kept for a second.
TEST_F(OverlayManagerTest, FullScreenFollowsTheAnnouncedWindowScreenAndSettingChanges)
{
    const platform::WindowInfo fullscreen { 0, 99999, kFrame };
    const platform::ScreenInfo screen = screens->list[0];
    // The first answer is worked out once the launch has settled.
    manager = std::make_unique<OverlayManager>(defaults, center, theme);
    ASSERT_TRUE(waitUntil([&] { return windowList->reads > 0; }));
    EXPECT_FALSE(center.fullscreenActive());

    // A window goes full screen: hovering no longer opens.
    windowList->set(std::vector { fullscreen });
    ASSERT_TRUE(waitUntil([&] { return center.fullscreenActive(); }, 2000));
    moveTo(kOnNotch);
    EXPECT_TRUE(staysOpen(false, 300));
    // And back: hovering opens again.
    moveTo(kFarAway);
    windowList->set(std::vector<platform::WindowInfo> {});
    ASSERT_TRUE(waitUntil([&] { return !center.fullscreenActive(); }, 2000));
    moveTo(kOnNotch);
    ASSERT_TRUE(waitUntil([&] { return center.panelOpen(); }));
    moveTo(kFarAway);
    ASSERT_TRUE(waitUntil([&] { return !center.panelOpen(); }));

    // The screen grows under the full-screen window, which then no longer fills it.
    windowList->set(std::vector { fullscreen });
    ASSERT_TRUE(waitUntil([&] { return center.fullscreenActive(); }, 2000));
    screens->set({ { "DP-1", QRectF(0, 0, 1920, 1080), 0, std::nullopt, std::nullopt } });
    EXPECT_TRUE(waitUntil([&] { return !center.fullscreenActive(); }, 2000));
    screens->set({ screen });
    EXPECT_TRUE(waitUntil([&] { return center.fullscreenActive(); }, 2000));

    // The setting is followed as it changes.
    defaults.setBool("hide_fullscreen", false);
    EXPECT_TRUE(waitUntil([&] { return !center.fullscreenActive(); }, 2000));
    defaults.setBool("hide_fullscreen", true);
    EXPECT_TRUE(waitUntil([&] { return center.fullscreenActive(); }, 2000));
}

TEST_F(OverlayManagerTest, FileDraggedOntoTheNotchOpensAtOnceOnTheShelf)
{
    defaults.setBool("open_on_click", true);
    // A hover delay far longer than the wait below: opening within it proves the drag skips the delay.
    defaults.setDouble("open_delay", 60);
    defaults.setString("selected_tab", "home");
    addFullscreenWindow();
    make();
    pointer->left = true;
    pointer->filesOffered = true;
    moveTo(kOnNotch);
    EXPECT_EQ(defaults.stringValue("selected_tab", ""), "shelf");
    EXPECT_TRUE(waitUntil([&] { return center.panelOpen(); }));
}

TEST_F(OverlayManagerTest, TabSwitchKeepsItOpenForASecondAndAHalf)
{
    make();
    moveTo(kOnNotch);
    ASSERT_TRUE(waitUntil([&] { return center.panelOpen(); }));
    center.lastTabSwitch = clock->now();
    moveTo(kFarAway);
    EXPECT_TRUE(staysOpen(true, 300));
    clock->advance(1500);
    // The 1/30 s poll while open notices without any pointer event.
    EXPECT_TRUE(waitUntil([&] { return !center.panelOpen(); }));
}

TEST_F(OverlayManagerTest, SettingsPageIsLeftShortlyAfterAClose)
{
    make();
    center.setSettingsOpen(true);
    manager->toggleFromShortcut();
    ASSERT_TRUE(waitUntil([&] { return center.panelOpen(); }));
    manager->toggleFromShortcut();
    ASSERT_TRUE(waitUntil([&] { return !center.panelOpen(); }));
    EXPECT_TRUE(center.settingsOpen());
    EXPECT_TRUE(waitUntil([&] { return !center.settingsOpen(); }));

    // Reopened within 0.35 s: the settings stay.
    center.setSettingsOpen(true);
    manager->toggleFromShortcut();
    ASSERT_TRUE(waitUntil([&] { return center.panelOpen(); }));
    manager->toggleFromShortcut();
    manager->toggleFromShortcut();
    QTest::qWait(500);
    EXPECT_TRUE(center.panelOpen());
    EXPECT_TRUE(center.settingsOpen());
}

TEST_F(OverlayManagerTest, PrewarmFollowsThePointerNearTheNotch)
{
    make();
    EXPECT_TRUE(center.prewarm());
    QTest::qWait(50);
    moveTo(QPointF(720 + 150, 870));
    EXPECT_TRUE(center.prewarm());
    moveTo(kFarAway);
    EXPECT_TRUE(center.prewarm());
    // The near move stopped the launch's hold, so only the far move's own timer can end it.
    EXPECT_TRUE(waitUntil([&] { return !center.prewarm(); }));
}

TEST_F(OverlayManagerTest, DisplayChoiceMovesBothWindowsAndRebuildsThePill)
{
    screens->list.push_back({ "eDP-1", QRectF(1440, 0, 1512, 982), 0, std::nullopt, std::nullopt });
    make();
    QWidget* oldPill = manager->pillWindow();
    defaults.setString("display_choice", "eDP-1");
    ASSERT_TRUE(waitUntil([&] { return manager->pillWindow() != oldPill; }));
    EXPECT_EQ(manager->window()->geometry(), QRect(1440 + 756 - 481, 900 - 982, 962, 635));
    EXPECT_EQ(manager->pillWindow()->geometry(), QRect(1440 + 756 - 229, 900 - 982, 458, 32));
    EXPECT_EQ(center.notchSize(), QSizeF(146, 24));
    EXPECT_EQ(manager->targetScreen()->name, "eDP-1");
}

TEST_F(OverlayManagerTest, NotchedScreenWinsAndScreenChangesRemeasure)
{
    make();
    QWidget* panel = manager->window();
    platform::ScreenInfo notched { "eDP-1", QRectF(1440, 0, 1512, 982), 38, QRectF(1440, 944, 663.5, 38),
        QRectF(1440 + 848.5, 944, 663.5, 38) };
    screens->set({ screens->list[0], notched });
    ASSERT_TRUE(waitUntil([&] { return center.notchSize() == QSizeF(185, 38); }));
    EXPECT_EQ(manager->window(), panel);
    EXPECT_EQ(manager->pillWindow()->geometry(), QRect(1440 + 756 - 248, 900 - 982, 497, 46));
}

TEST_F(OverlayManagerTest, WithoutAScreenNothingIsBuiltUntilOneArrives)
{
    screens->list.clear();
    make();
    EXPECT_FALSE(manager->window());
    EXPECT_FALSE(manager->pillWindow());
    moveTo(kOnNotch);
    manager->handleClick();
    EXPECT_TRUE(staysOpen(false, 200));
    screens->set({ { "DP-1", kFrame, 0, std::nullopt, std::nullopt } });
    EXPECT_TRUE(waitUntil([&] { return manager->pillWindow() != nullptr; }));
    EXPECT_FALSE(manager->window());
}

// The open panel never reaches past its screen: on a small screen the chosen size gives way to
// the largest that fits, for the settings page as for a tab; a screen change fits it afresh.
TEST_F(OverlayManagerTest, ThePanelFitsOnASmallScreen)
{
    const struct {
        const char* name;
        QSizeF screen;
        const char* size;
        bool settings;
        // The chosen size fits as it is.
        bool chosen;
    } cases[] = {
        { "large settings on a wide screen", { 1440, 900 }, "large", true, true },
        { "large tab at 800×600", { 800, 600 }, "large", false, true },
        { "large settings at 800×600", { 800, 600 }, "large", true, false },
        { "regular settings at 800×600", { 800, 600 }, "regular", true, true },
        { "regular settings at 640×480", { 640, 480 }, "regular", true, false },
        { "regular tab at 640×480", { 640, 480 }, "regular", false, false },
        { "small settings at 640×480", { 640, 480 }, "small", true, false },
    };
    make();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A screen change, as when the resolution changes.
        screens->set({ { "DP-1", QRectF(QPointF(0, 0), c.screen), 0, std::nullopt, std::nullopt } });
        defaults.setString("panel_scales", QString("DP-1=") + c.size);
        center.setSettingsOpen(c.settings);
        QCoreApplication::processEvents();
        const double chosen = QString(c.size) == "large" ? 1.15 : QString(c.size) == "small" ? 0.85 : 1.0;
        const QSizeF page = c.settings ? QSizeF(760, 520) : QSizeF(640, 284);
        const double scale = center.panelScale();
        if (c.chosen) {
            EXPECT_DOUBLE_EQ(scale, chosen);
        } else {
            EXPECT_LT(scale, chosen);
            // As large as fits: it meets the screen's sides or its bottom.
            EXPECT_NEAR(std::max((page.width() + 14) * scale / c.screen.width(), (page.height() + 2) * scale / c.screen.height()), 1.0, 1e-9);
        }
        // The outline, its flared corners and border included, lies within the screen.
        EXPECT_LE((page.width() + 14) * scale, c.screen.width());
        EXPECT_LE((page.height() + 2) * scale, c.screen.height());
    }
    center.setSettingsOpen(false);
}

TEST_F(OverlayManagerTest, PanelScaleFollowsTheSettingWithoutRebuildingWindows)
{
    defaults.setString("panel_scales", "DP-1=small");
    make();
    EXPECT_DOUBLE_EQ(center.panelScale(), 0.85);
    QWidget* panel = manager->window();
    QWidget* pill = manager->pillWindow();
    defaults.setString("panel_scales", "DP-1=large;HDMI-1=small");
    EXPECT_DOUBLE_EQ(center.panelScale(), 1.15);
    defaults.setString("panel_scales", "dp-1=small");
    EXPECT_DOUBLE_EQ(center.panelScale(), 1.0);
    QCoreApplication::processEvents();
    EXPECT_EQ(manager->window(), panel);
    EXPECT_EQ(manager->pillWindow(), pill);
}

// The panel's menus, lists and pop-ups in the real program on an X server with openbox, with and
// without a compositor: each opens whole as a window of its own, on screen next to what opened
// it, above the panel, in the theme's colours; the panel stays open under it, and Escape closes
// the pop-up alone. The program's delegate runs in this process; the hand works from a thread of
// its own, because an open menu runs an event loop of its own in the program's thread.
#include "PanelX11Fixture.h"
#include "RunningProgram.h"
#include "ShownWidgets.h"
#include "app/PanelScale.h"
#include "app/PanelScaleLogic.h"
#include "app/PanelStyle.h"
#include "clipboard/ShelfItemView.h"
#include "clipboard/ShelfStore.h"
#include "panel/LiveActivityCenter.h"
#include "platform/Defaults.h"
#include "platform/Platform.h"
#include "platform/Screens.h"
#include "settings/SettingsWindowController.h"
#include "settings/ToolsSettings.h"
#include "shell/AppDelegate.h"
#include "shell/ContentView.h"
#include "shell/OverlayManager.h"
#include "support/DBusSession.h"
#include "support/LoopbackHttpServer.h"
#include "support/ScreenReader.h"
#include "support/TestEnvironment.h"
#include "support/X11Driver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFontMetrics>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <thread>
#include <xcb/xcb.h>

using testing::orvinta::centreOf;
using testing::orvinta::named;
using testing::orvinta::ScreenReader;
using testing::orvinta::settled;
using testing::orvinta::shown;
using testing::orvinta::shareNear;
using testing::orvinta::waitUntil;
using testing::orvinta::X11Driver;

namespace {

const QPoint kAway(1300, 850);
const QPoint kOnNotch(720, 5);
const QRect kScreen(0, 0, 1440, 900);
// The least height of a menu entry or list row that shows its text whole.
constexpr int kMinRowHeight = 16;
constexpr uint32_t kEscape = 0xff1b;

// Whether the window says it is a tooltip, which may come up over the trigger as the pointer rests.
bool isTooltip(xcb_connection_t* c, uint32_t window)
{
    auto atom = [&](const char* name) {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : XCB_NONE;
        free(r);
        return a;
    };
    const xcb_atom_t tooltip = atom("_NET_WM_WINDOW_TYPE_TOOLTIP");
    xcb_get_property_reply_t* type = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 0, 8), nullptr);
    bool found = false;
    if (type) {
        const auto* types = static_cast<const xcb_atom_t*>(xcb_get_property_value(type));
        for (int i = 0; i < xcb_get_property_value_length(type) / 4; ++i)
            found = found || types[i] == tooltip;
    }
    free(type);
    return found;
}

// A window of its own that came up since before was taken: a menu, a list, not a tooltip.
std::optional<X11Driver::TopLevel> newPopup(X11Driver& hand, const QSet<uint32_t>& before)
{
    std::optional<X11Driver::TopLevel> popup;
    waitUntil([&] {
        for (const auto& top : hand.topLevels())
            if (!before.contains(top.window) && top.overrideRedirect && !isTooltip(hand.connection(), top.window))
                popup = top;
        return popup.has_value();
    }, 10000);
    return popup;
}

QSet<uint32_t> windowsOnScreen(X11Driver& hand)
{
    QSet<uint32_t> out;
    for (const auto& top : hand.topLevels())
        out << top.window;
    return out;
}

// What the hand does runs on a thread of its own while the program runs here, menus' own event
// loops included. Whatever the hand left open is closed once it is done, from the program's own
// thread, so that no event loop of a menu outlives it.
void runHand(const std::function<void()>& does)
{
    auto closePopups = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowType() == Qt::Popup)
                w->close();
    };
    std::atomic<bool> done = false;
    std::thread worker([&] {
        does();
        QMetaObject::invokeMethod(qApp, closePopups, Qt::QueuedConnection);
        done = true;
    });
    waitUntil([&] { return done.load(); }, 60000);
    worker.join();
    closePopups();
}

QComboBox* pickerStartingWith(const QString& first)
{
    return shown<QComboBox>([&](QComboBox* c) { return c->count() > 0 && c->itemText(0) == first; });
}

struct Popup {
    const char* name;
    // The tab it lives on; "settings" is the Tabs page of the settings.
    const char* tab;
    std::function<QWidget*()> trigger;
    int button;
    // How many entries it shows at least, and the text of its widest one.
    int entries;
    const char* widest;
    // The section title it opens with, if any.
    const char* title = nullptr;
};

const Popup kPopups[] = {
    { "ClipboardOptions", "clipboard", [] { return named("Clipboard options"); }, 1, 3, "Don't record copies from:" },
    { "ShelfOptions", "shelf", [] { return named("Shelf options"); }, 1, 5, "Keep files on the shelf for", "Keep files on the shelf for" },
    { "ShelfTile", "shelf", [] { return shown<ShelfItemView>(); }, 3, 4, "Show in File Manager" },
    { "ChooseCards", "ai_usage", [] { return named("chooseCards"); }, 1, 6, "Claude plan", "Cards" },
    { "FocusSound", "timers", [] { return pickerStartingWith("No Sound"); }, 1, 9, "No Sound" },
    { "ImageSize", "files", [] { return pickerStartingWith("Original size"); }, 1, 5, "Original size" },
    { "TabsRow", "settings", [] { return shown<ToolsSettingsRow>([](auto* row) { return row->index() == 0; }); }, 3, 2,
        "Move down" },
};

void PrintTo(const Popup& popup, std::ostream* out) { *out << popup.name; }

// Whether the screen shows the compositor, and the panel's size on it.
struct Desk {
    bool compositor;
    PanelScale scale;
};

void PrintTo(const Desk& desk, std::ostream* out)
{
    *out << (desk.compositor ? "compositor, " : "no compositor, ") << PanelScales::toRaw(desk.scale).toStdString();
}

class PopupWindowsX11Test : public ::testing::TestWithParam<std::tuple<Popup, Desk>> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(hand.setCompositor(desk().compositor));
        hand.moveTo(kAway);
        testing::orvinta::prepareLaunch(defaults);
        defaults.setString("selected_theme_v2", "neon");
        auto& screens = platform::Platform::get<platform::Screens>();
        const QString screen = screens.screens().at(screens.mainScreen().value_or(0)).name;
        defaults.setString("panel_scales", PanelScaleLogic::serialize({ { screen, desk().scale } }));
    }

    const Popup& popup() const { return std::get<0>(GetParam()); }
    const Desk& desk() const { return std::get<1>(GetParam()); }

    // The program as launched, its panel opened on the popup's tab by the shortcut, or by the
    // pointer resting on the notch.
    void openPanel(bool byHover = false)
    {
        const bool settings = QByteArray(popup().tab) == "settings";
        defaults.setString("selected_tab", settings ? "home" : popup().tab);
        defaults.setString("settings_page", "tabs");
        delegate = std::make_unique<AppDelegate>(QStringList { "orvinta" }, defaults,
            [](int ms, QObject* context, std::function<void()> fn) { QTimer::singleShot(ms, context, std::move(fn)); });
        delegate->applicationDidFinishLaunching();
        ASSERT_TRUE(waitUntil([&] { return overlay() && overlay()->window(); }, 10000));
        if (byHover)
            hand.glideTo(kOnNotch, 10);
        else
            overlay()->toggleFromShortcut();
        ASSERT_TRUE(waitUntil([&] { return center.panelOpen(); }, 10000));
        if (settings) {
            SettingsWindowController::show(center);
            ASSERT_TRUE(waitUntil([&] { return center.settingsOpen(); }));
        }
        ContentView* view = overlay()->window()->findChild<ContentView*>();
        ASSERT_TRUE(waitUntil([&] { return view && view->isShown() && settled(view); }, 10000));
    }

    OverlayManager* overlay() const { return delegate->overlayManager(); }

    // The hand's steps (runHand), with an eye on whether the panel closed meanwhile.
    void handRuns(const std::function<void()>& does)
    {
        const QMetaObject::Connection watch
            = QObject::connect(&center, &LiveActivityCenter::panelOpenChanged, &center, [&](bool open) {
                  if (!open)
                      panelClosed = true;
              });
        runHand(does);
        QObject::disconnect(watch);
    }

    // The panel closed since the hand began.
    std::atomic<bool> panelClosed = false;
    X11Driver hand;
    platform::Defaults& defaults = platform::Defaults::shared();
    LiveActivityCenter& center = LiveActivityCenter::shared();
    std::unique_ptr<AppDelegate> delegate;
};

// The keyboard's road after a pop-up: two options menus and a list are enough.
class PopupEscapeX11Test : public PopupWindowsX11Test { };

// The hand clicks the trigger with button; the pop-up that comes up as a window of its own.
std::optional<X11Driver::TopLevel> openPopup(X11Driver& hand, uint32_t panel, const QPoint& trigger, int button)
{
    const QSet<uint32_t> before = windowsOnScreen(hand);
    hand.glideTo(trigger, 6);
    EXPECT_TRUE(waitUntil([&] { return hand.takesPointerAt(panel, trigger); }));
    hand.press(button);
    hand.release(button);
    const std::optional<X11Driver::TopLevel> popup = newPopup(hand, before);
    EXPECT_TRUE(popup) << "no window of its own";
    return popup;
}

// Escape closes one menu at a time: a submenu the pointer opened on its way goes first.
void escapeFrom(X11Driver& hand, const X11Driver::TopLevel& popup)
{
    for (int i = 0; i < 3 && hand.topLevel(popup.window); ++i) {
        hand.key(kEscape);
        waitUntil([&] { return !hand.topLevel(popup.window); }, 2000);
    }
    EXPECT_FALSE(hand.topLevel(popup.window)) << "Escape left it open";
}

// What the hand does and sees while the program runs: clicks the trigger, finds the new window,
// looks at it, rests on it, then presses Escape. Runs on its own thread.
struct Round {
    X11Driver& hand;
    uint32_t panel;
    QPoint trigger;
    int button;
    int minHeight;
    int minWidth;
    QColor ground;
    std::atomic<bool>& panelClosed;
    const char* title = nullptr;

    void operator()()
    {
        const std::optional<X11Driver::TopLevel> popup = openPopup(hand, panel, trigger, button);
        ASSERT_TRUE(popup);
        const QRect r = popup->geometry;
        SCOPED_TRACE(QString("at %1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString());
        EXPECT_TRUE(kScreen.contains(r));
        EXPECT_GE(r.height(), minHeight);
        EXPECT_GE(r.width(), minWidth);
        // Next to what opened it: a menu at the pointer or below its button, a list over its picker.
        const QRect near = r.adjusted(-40, -40, 40, 40);
        EXPECT_TRUE(near.contains(trigger)) << "trigger at " << trigger.x() << "," << trigger.y();
        EXPECT_TRUE(hand.stackedAbove(popup->window, panel));
        ScreenReader screen;
        EXPECT_TRUE(waitUntil([&] { return shareNear(screen.pixels(r), ground, 10) > 0.4; }))
            << "ground " << ground.name().toStdString() << " covers "
            << shareNear(screen.pixels(r), ground, 10) * 100 << " %";

        // A section title it opens with stands clear of its top and left edges, as its entries'
        // texts do, rather than against them.
        if (title) {
            const QImage top = screen.pixels(QRect(r.topLeft(), QSize(r.width() / 2, 28)));
            const auto ink = [&](const QColor& c) {
                return std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green()) + std::abs(c.blue() - ground.blue()) > 60;
            };
            int left = top.width();
            int upper = top.height();
            for (int y = 2; y < top.height(); ++y)
                for (int x = 2; x < top.width(); ++x)
                    if (ink(top.pixelColor(x, y))) {
                        left = std::min(left, x);
                        upper = std::min(upper, y);
                    }
            EXPECT_GE(left, 9) << title;
            EXPECT_GE(upper, 5) << title;
        }

        // The pointer rests on the pop-up's lower left corner, beside or below the panel, where it
        // opens no submenu; the panel stays.
        hand.glideTo(r.bottomLeft(), 8);
        EXPECT_FALSE(waitUntil([&] { return panelClosed.load(); }, 2000)) << "the panel closed under its menu";
        hand.glideTo(trigger, 8);

        escapeFrom(hand, *popup);
        EXPECT_FALSE(waitUntil([&] { return panelClosed.load(); }, 1000)) << "Escape closed the panel";
    }
};

} // namespace

TEST_P(PopupWindowsX11Test, OpensWholeAsAWindowOfItsOwn)
{
    const QString picture = testing::orvinta::homeDir() + "/Desktop/photo.png";
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(picture));
    ShelfStore::shared().add(QUrl::fromLocalFile(picture));

    openPanel();
    if (HasFatalFailure())
        return;
    QWidget* trigger = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (trigger = popup().trigger()) != nullptr; }, 10000));
    const QPoint at = trigger->mapToGlobal(trigger->rect().center());
    const int widest = QFontMetrics(trigger->font()).horizontalAdvance(QString::fromUtf8(popup().widest));

    handRuns(Round { hand, uint32_t(overlay()->window()->winId()), at, popup().button,
        popup().entries * kMinRowHeight, widest,
        PanelStyle::popupPalette(PanelStyle::palette(AppTheme::Neon)).color(QPalette::Window), panelClosed, popup().title });
    EXPECT_TRUE(center.panelOpen());
}

// The panel opened by hovering alone, never clicked before: once Escape has closed a pop-up of
// the panel, the keyboard is the panel's, and the next Escape closes the panel.
TEST_P(PopupEscapeX11Test, EscapeClosesThePanelOnceThePopupHasClosed)
{
    openPanel(true);
    if (HasFatalFailure())
        return;
    QWidget* trigger = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (trigger = popup().trigger()) != nullptr; }, 10000));
    const QPoint at = trigger->mapToGlobal(trigger->rect().center());
    handRuns([&, panel = uint32_t(overlay()->window()->winId())] {
        const std::optional<X11Driver::TopLevel> popup = openPopup(hand, panel, at, this->popup().button);
        ASSERT_TRUE(popup);
        escapeFrom(hand, *popup);
        ASSERT_FALSE(panelClosed.load()) << "Escape closed the panel with the pop-up";
        // The keyboard is back on the panel before a hand could press again.
        EXPECT_TRUE(waitUntil([&] { return hand.focus() == panel; })) << "the keyboard did not come back to the panel";
        hand.key(kEscape);
        EXPECT_TRUE(waitUntil([&] { return panelClosed.load(); }, 5000)) << "the second Escape left the panel open";
    });
}

INSTANTIATE_TEST_SUITE_P(Popups, PopupWindowsX11Test,
    ::testing::Combine(::testing::ValuesIn(kPopups),
        ::testing::Values(Desk { true, PanelScale::Large }, Desk { false, PanelScale::Regular })),
    [](const auto& info) {
        const Desk& desk = std::get<1>(info.param);
        return std::string(std::get<0>(info.param).name) + (desk.compositor ? "WithCompositorLarge" : "WithoutCompositor");
    });

INSTANTIATE_TEST_SUITE_P(Popups, PopupEscapeX11Test,
    ::testing::Combine(::testing::Values(kPopups[0], kPopups[1], kPopups[4]),
        ::testing::Values(Desk { true, PanelScale::Regular }, Desk { false, PanelScale::Regular })),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param).compositor ? "WithCompositor" : "WithoutCompositor");
    });

namespace {

// The program as launched, with a panel size and a compositor or none.
class PanelPopupX11Test : public ::testing::TestWithParam<bool>, protected testing::orvinta::PanelX11Fixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(hand.setCompositor(GetParam()));
        hand.moveTo(kAway);
        testing::orvinta::prepareLaunch(defaults);
        defaults.setString("selected_theme_v2", "neon");
        // The revenue tab shows its dashboard, and its menu, with a store of this machine that
        // never answers.
        qputenv("ORVINTA_MOCK_REVENUE", "http://127.0.0.1:9");
    }

    void setScale(PanelScale scale)
    {
        auto& screens = platform::Platform::get<platform::Screens>();
        const QString screen = screens.screens().at(screens.mainScreen().value_or(0)).name;
        defaults.setString("panel_scales", PanelScaleLogic::serialize({ { screen, scale } }));
    }

    // The panel at rest at the scale it has now.
    void settle()
    {
        ContentView* view = overlay()->window()->findChild<ContentView*>();
        ASSERT_TRUE(waitUntil([&] { return view && view->isShown() && settled(view); }, 10000));
    }
};

} // namespace

// Menus and lists are drawn at the panel's size: at the small size their entries are as much
// lower than at the large one as the panel is, and they are narrower.
TEST_P(PanelPopupX11Test, MenusAndListsScaleWithThePanel)
{
    const struct {
        const char* tab;
        std::function<QWidget*()> trigger;
    } cases[] = {
        { "ai_usage", [] { return named("chooseCards"); } },
        { "files", [] { return shown<QComboBox>([](QComboBox* c) { return c->count() > 0 && c->itemText(0) == "Original size"; }); } },
        // Pickers with a font of their own: the Pomodoro's length and sound.
        { "timers", [] { return pickerStartingWith("25 / 5 min"); } },
        { "timers", [] { return pickerStartingWith("No Sound"); } },
    };
    const double expected = PanelScales::factor(PanelScale::Small) / PanelScales::factor(PanelScale::Large);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tab);
        QList<QSize> sizes;
        for (PanelScale scale : { PanelScale::Large, PanelScale::Small }) {
            setScale(scale);
            ASSERT_TRUE(openPanel(c.tab, true));
            settle();
            QWidget* trigger = nullptr;
            ASSERT_TRUE(waitUntil([&] { return (trigger = c.trigger()) != nullptr; }, 10000));
            const QPoint at = centreOf(trigger);
            runHand([&, panel = panelWindow()] {
                const std::optional<X11Driver::TopLevel> popup = openPopup(hand, panel, at, 1);
                ASSERT_TRUE(popup);
                sizes << popup->geometry.size();
                escapeFrom(hand, *popup);
            });
        }
        ASSERT_EQ(sizes.size(), 2);
        EXPECT_NEAR(double(sizes[1].height()) / sizes[0].height(), expected, 0.08)
            << "large " << sizes[0].height() << ", small " << sizes[1].height();
        // A menu's check marks keep their size: its width follows the text only.
        EXPECT_LT(double(sizes[1].width()) / sizes[0].width(), 0.9)
            << "large " << sizes[0].width() << ", small " << sizes[1].width();
    }
}

// At the small size a menu that a button at the panel's right end opens hangs from the button:
// right below it, along one of its edges, within the panel's right edge and the screen.
TEST_P(PanelPopupX11Test, MenusAtThePanelsRightEndHangFromTheirButtons)
{
    setScale(PanelScale::Small);
    const struct {
        const char* tab;
        const char* button;
    } cases[] = { { "shelf", "Shelf options" }, { "clipboard", "Clipboard options" }, { "ai_usage", "chooseCards" },
        { "revenue", "moreButton" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        ASSERT_TRUE(openPanel(c.tab, true));
        settle();
        QWidget* trigger = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (trigger = named(c.button)) != nullptr; }, 10000));
        const QRect button = testing::orvinta::rectOnScreen(trigger);
        const int panelRight = kScreen.center().x() + int(center.panelSize.width() / 2);
        QRect menu;
        runHand([&, panel = panelWindow()] {
            const std::optional<X11Driver::TopLevel> popup = openPopup(hand, panel, button.center(), 1);
            ASSERT_TRUE(popup);
            menu = popup->geometry;
            escapeFrom(hand, *popup);
        });
        const std::string where = QString("button at %1,%2 %3×%4, menu at %5,%6 %7×%8, panel's right edge at %9")
                                      .arg(button.x()).arg(button.y()).arg(button.width()).arg(button.height())
                                      .arg(menu.x()).arg(menu.y()).arg(menu.width()).arg(menu.height())
                                      .arg(panelRight).toStdString();
        EXPECT_TRUE(kScreen.contains(menu)) << where;
        EXPECT_LE(menu.right(), panelRight) << where;
        EXPECT_LE(std::abs(menu.top() - (button.bottom() + 1)), 2) << where;
        EXPECT_TRUE(std::abs(menu.left() - button.left()) <= 2 || std::abs(menu.right() - button.right()) <= 2) << where;
    }
}

// Resting on a control of a panel the pointer opened shows its tooltip, though the panel never
// took the keyboard; in the theme's colours, not the desktop's default yellow.
TEST_P(PanelPopupX11Test, TooltipsShowOnAHoverOpenedPanelInTheThemesColours)
{
    ASSERT_TRUE(launch());
    hand.glideTo(QPoint(720, 6), 20);
    ASSERT_TRUE(waitUntil([&] { return center.panelOpen(); }, 10000));
    settle();
    ASSERT_NE(hand.focus(), panelWindow()) << "the hover gave the panel the keyboard";
    QAbstractButton* feedback = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        return (feedback = shown<QAbstractButton>([](QAbstractButton* b) { return b->toolTip() == "Send feedback"; })) != nullptr;
    }));
    const QSet<uint32_t> before = windowsOnScreen(hand);
    hand.glideTo(centreOf(feedback), 8);
    std::optional<X11Driver::TopLevel> tip;
    EXPECT_TRUE(waitUntil([&] {
        for (const auto& top : hand.topLevels())
            if (!before.contains(top.window) && isTooltip(hand.connection(), top.window))
                tip = top;
        return tip.has_value();
    }, 8000)) << "no tooltip";
    if (!tip)
        return;
    ScreenReader screen;
    const QColor ground = PanelStyle::popupPalette(PanelStyle::palette(AppTheme::Neon)).color(QPalette::ToolTipBase);
    const QRect inside = tip->geometry.adjusted(1, 1, -1, -1);
    EXPECT_TRUE(waitUntil([&] { return shareNear(screen.pixels(inside), ground, 10) > 0.5; }))
        << "ground " << ground.name().toStdString() << " covers " << shareNear(screen.pixels(inside), ground, 10) * 100 << " %";
}

INSTANTIATE_TEST_SUITE_P(Compositor, PanelPopupX11Test, ::testing::Bool(),
    [](const auto& info) { return info.param ? "WithCompositor" : "WithoutCompositor"; });

namespace {

// The program started as a user starts it, with a revenue store of this machine that never
// answers, so that its figures are refreshed every few seconds.
class LaunchedPopupX11Test : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(hand.setCompositor(GetParam()));
        hand.moveTo(kAway);
        ASSERT_TRUE(bus.isRunning());
        ASSERT_TRUE(testing::orvinta::storeSettings(R"({"onboarding_done": true, "welcome_shown": true,
            "disabled_tabs": "", "selected_tab": "revenue", "selected_theme_v2": "minimal"})"));
        qputenv("ORVINTA_MOCK_REVENUE", "http://127.0.0.1:" + QByteArray::number(store.port()));
    }

    // The store has been asked for the figures again, and answered, since count requests.
    bool refreshedSince(qsizetype count)
    {
        return waitUntil([&] { return store.requests().size() > count; }, 10000);
    }

    // The panel window, once it shows the open panel under the pointer at point.
    std::optional<uint32_t> panelTaking(const QPoint& point)
    {
        std::optional<uint32_t> panel;
        waitUntil([&] {
            for (const auto& top : hand.topLevels())
                if (top.overrideRedirect && top.geometry.size() == QSize(962, 635) && hand.takesPointerAt(top.window, point))
                    panel = top.window;
            return panel.has_value();
        }, 10000);
        return panel;
    }

    testing::orvinta::DBusSession bus;
    testing::orvinta::LoopbackHttpServer store;
    X11Driver hand;
};

} // namespace

// The revenue's "…" menu, its figures refreshed while it and its submenu of currencies are open:
// the submenu opens beside the menu, over none of it, and stays there under the pointer.
TEST_P(LaunchedPopupX11Test, RevenueCurrencySubmenuOpensBesideItsMenuAfterARefresh)
{
    testing::orvinta::RunningProgram program({});
    ASSERT_TRUE(program.showedFirstFrame());
    hand.glideTo(QPoint(720, 6), 20);
    ASSERT_TRUE(panelTaking(QPoint(720, 150)));
    // The dashboard's "…" button, last of the round buttons at the top right of its chart.
    const QPoint more(1012, 63);
    hand.glideTo(more, 10);
    ASSERT_TRUE(panelTaking(more));
    const QSet<uint32_t> before = windowsOnScreen(hand);
    hand.press();
    hand.release();
    const std::optional<X11Driver::TopLevel> menu = newPopup(hand, before);
    ASSERT_TRUE(menu) << "no menu";
    const QRect m = menu->geometry;
    // The submenu's place once it has settled: the one window besides the menu that came up.
    const auto submenu = [&] {
        QRect sub;
        waitUntil([&] {
            QRect now;
            for (const auto& top : hand.topLevels())
                if (!before.contains(top.window) && top.window != menu->window && !isTooltip(hand.connection(), top.window))
                    now = top.geometry;
            const bool same = now.isValid() && now == sub;
            sub = now;
            return same;
        }, 5000);
        return sub;
    };
    const auto beside = [&](const QRect& sub) {
        const bool right = std::abs(sub.left() - (m.right() + 1)) <= 4;
        const bool left = std::abs(sub.right() + 1 - m.left()) <= 4;
        return kScreen.contains(sub) && (right || left) && std::abs(sub.top() - m.top()) <= 24;
    };
    const auto where = [&](const QRect& sub) {
        return QString("menu at %1,%2 %3x%4, submenu at %5,%6 %7x%8")
            .arg(m.x()).arg(m.y()).arg(m.width()).arg(m.height())
            .arg(sub.x()).arg(sub.y()).arg(sub.width()).arg(sub.height()).toStdString();
    };
    // "Show amounts in" is its first entry, "Disconnect …" its last.
    const QPoint entry(m.left() + 30, m.top() + 12);
    const QPoint last(m.left() + 30, m.bottom() - 12);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(refreshedSince(store.requests().size())) << "no refresh while the menu was open";
        hand.moveTo(entry);
        const QRect opened = submenu();
        EXPECT_TRUE(beside(opened)) << where(opened);
        // The figures come again while the submenu is open, and the hand moves a little on the entry.
        ASSERT_TRUE(refreshedSince(store.requests().size())) << "no refresh while the submenu was open";
        hand.moveTo(entry + QPoint(6, 0));
        const QRect after = submenu();
        EXPECT_TRUE(beside(after)) << where(after);
        hand.moveTo(last);
        EXPECT_TRUE(waitUntil([&] { return !submenu().isValid(); })) << "the submenu stayed";
    }
}

INSTANTIATE_TEST_SUITE_P(Compositor, LaunchedPopupX11Test, ::testing::Bool(),
    [](const auto& info) { return info.param ? "WithCompositor" : "WithoutCompositor"; });

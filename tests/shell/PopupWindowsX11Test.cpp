// The panel's menus, lists and pop-ups in the real program on an X server with openbox, with and
// without a compositor: each opens whole as a window of its own, on screen next to what opened
// it, above the panel, in the theme's colours; the panel stays open under it, and Escape closes
// the pop-up alone. The program's delegate runs in this process; the hand works from a thread of
// its own, because an open menu runs an event loop of its own in the program's thread.
#include "ShownWidgets.h"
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
#include "support/ScreenReader.h"
#include "support/TestEnvironment.h"
#include "support/X11Driver.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFontMetrics>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <thread>
#include <xcb/xcb.h>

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
};

const Popup kPopups[] = {
    { "ClipboardOptions", "clipboard", [] { return named("Clipboard options"); }, 1, 3, "Don't record copies from:" },
    { "ShelfOptions", "shelf", [] { return named("Shelf options"); }, 1, 5, "Keep files on the shelf for" },
    { "ShelfTile", "shelf", [] { return shown<ShelfItemView>(); }, 3, 4, "Show in File Manager" },
    { "ChooseCards", "ai_usage", [] { return named("chooseCards"); }, 1, 6, "Claude plan" },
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

    // What the hand does runs on a thread of its own while the program runs here, menus' own
    // event loops included. Whatever the hand left open is closed once it is done, from the
    // program's own thread, so that no event loop of a menu outlives it.
    void handRuns(const std::function<void()>& does)
    {
        const QMetaObject::Connection watch
            = QObject::connect(&center, &LiveActivityCenter::panelOpenChanged, &center, [&](bool open) {
                  if (!open)
                      panelClosed = true;
              });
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
    QSet<uint32_t> before;
    for (const auto& top : hand.topLevels())
        before << top.window;
    hand.glideTo(trigger, 6);
    EXPECT_TRUE(waitUntil([&] { return hand.takesPointerAt(panel, trigger); }));
    hand.press(button);
    hand.release(button);
    std::optional<X11Driver::TopLevel> popup;
    EXPECT_TRUE(waitUntil([&] {
        for (const auto& top : hand.topLevels())
            if (!before.contains(top.window) && top.overrideRedirect && !isTooltip(hand.connection(), top.window))
                popup = top;
        return popup.has_value();
    }, 10000)) << "no window of its own";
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
        PanelStyle::popupPalette(PanelStyle::palette(AppTheme::Neon)).color(QPalette::Window), panelClosed });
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

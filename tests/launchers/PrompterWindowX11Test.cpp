// The floating reader under a real X server and window manager (Xvfb, openbox, xcompmgr). Input
// comes through XTest; another program is a window of the test's own X connection.
#include "launchers/PrompterSettings.h"
#include "launchers/PrompterStore.h"
#include "launchers/PrompterWindowController.h"
#include "platform/Defaults.h"
#include "platform/NotificationHub.h"
#include "platform/OverlayWindows.h"
#include "platform/Platform.h"
#include "support/TestEnvironment.h"
#include "support/fakes/FakeClock.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

using testing::orvinta::waitUntil;

namespace {

// A connection of the test's own: reads what the window manager and the screen show, moves the
// pointer like a user and maps windows of "another program".
class XServer {
public:
    XServer()
        : m_c(xcb_connect(nullptr, nullptr))
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
    }
    ~XServer()
    {
        xcb_disconnect(m_c);
    }

    xcb_connection_t* connection() const { return m_c; }
    xcb_window_t root() const { return m_root; }

    xcb_atom_t atom(const char* name)
    {
        auto* r = xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : XCB_NONE;
        free(r);
        return a;
    }

    std::vector<uint32_t> property(xcb_window_t w, const char* name)
    {
        auto* r = xcb_get_property_reply(m_c, xcb_get_property(m_c, 0, w, atom(name), XCB_ATOM_ANY, 0, 1024), nullptr);
        std::vector<uint32_t> out;
        if (r && r->format == 32) {
            const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r));
            out.assign(v, v + xcb_get_property_value_length(r) / 4);
        }
        free(r);
        return out;
    }

    bool listed(xcb_window_t w, const char* property, const char* value)
    {
        const auto values = this->property(w, property);
        return std::find(values.begin(), values.end(), atom(value)) != values.end();
    }
    bool hasState(xcb_window_t w, const char* state) { return listed(w, "_NET_WM_STATE", state); }
    bool managerSupports(const char* what) { return listed(m_root, "_NET_SUPPORTED", what); }

    xcb_window_t activeWindow()
    {
        const auto v = property(m_root, "_NET_ACTIVE_WINDOW");
        return v.empty() ? XCB_NONE : v[0];
    }

    xcb_window_t focus()
    {
        auto* r = xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr);
        const xcb_window_t w = r ? r->focus : XCB_NONE;
        free(r);
        return w;
    }

    // Where the window is on the screen as the server has it, whatever frame holds it.
    QRect onScreen(xcb_window_t w)
    {
        auto* g = xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, w), nullptr);
        auto* t = xcb_translate_coordinates_reply(m_c, xcb_translate_coordinates(m_c, w, m_root, 0, 0), nullptr);
        const QRect r = g && t ? QRect(t->dst_x, t->dst_y, g->width, g->height) : QRect();
        free(g);
        free(t);
        return r;
    }

    // In the window manager's care: its WM_STATE is NormalState.
    bool managed(xcb_window_t w)
    {
        const auto state = property(w, "WM_STATE");
        return !state.empty() && state[0] == 1;
    }

    // Mapped by the window manager and on the screen: only then do clicks reach it.
    bool viewable(xcb_window_t w)
    {
        auto* a = xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, w), nullptr);
        const bool shown = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
        free(a);
        return shown;
    }
    // Where the window is on the screen once it is there, or an empty rectangle.
    QRect shownAt(xcb_window_t w) { return viewable(w) ? onScreen(w) : QRect(); }

    // The colour shown on the screen at a point, as 0xRRGGBB.
    uint32_t pixel(QPoint at)
    {
        auto* r = xcb_get_image_reply(m_c,
            xcb_get_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, int16_t(at.x()), int16_t(at.y()), 1, 1, ~0u), nullptr);
        uint32_t rgb = 0;
        if (r && xcb_get_image_data_length(r) >= 4)
            memcpy(&rgb, xcb_get_image_data(r), 4);
        free(r);
        return rgb & 0xFFFFFF;
    }

    void setRootColour(uint32_t rgb)
    {
        xcb_change_window_attributes(m_c, m_root, XCB_CW_BACK_PIXEL, &rgb);
        xcb_clear_area(m_c, 0, m_root, 0, 0, 0, 0);
        sync();
    }

    // A plain window of another program, mapped; the window manager gives it the keyboard.
    xcb_window_t mapOtherWindow(QRect where)
    {
        const xcb_window_t w = xcb_generate_id(m_c);
        const auto* screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        const uint32_t white = screen->white_pixel;
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, w, m_root, int16_t(where.x()), int16_t(where.y()),
            uint16_t(where.width()), uint16_t(where.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
            XCB_CW_BACK_PIXEL, &white);
        const char title[] = "Another program";
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, sizeof title - 1, title);
        xcb_map_window(m_c, w);
        sync();
        return w;
    }

    void moveTo(QPoint p) { fake(XCB_MOTION_NOTIFY, 0, p); }
    void press() { fake(XCB_BUTTON_PRESS, 1, {}); }
    void release() { fake(XCB_BUTTON_RELEASE, 1, {}); }

private:
    void sync()
    {
        xcb_flush(m_c);
        free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
    }
    void fake(uint8_t type, uint8_t detail, QPoint p)
    {
        xcb_test_fake_input(m_c, type, detail, XCB_CURRENT_TIME, m_root, int16_t(p.x()), int16_t(p.y()), 0);
        sync();
    }

    xcb_connection_t* m_c;
    xcb_window_t m_root;
};

// A settings file, the store and the controller of one floating reader, with its notices counted.
struct Reader {
    QTemporaryDir dir;
    platform::Defaults defaults { dir.path() + "/settings.json" };
    PrompterStore store { std::make_shared<testing::orvinta::FakeClock>() };
    std::unique_ptr<PrompterWindowController> controller;
    QObject context;
    int notices = 0;

    Reader()
    {
        platform::NotificationHub::shared().observe(PrompterSettings::kWindowChanged, &context, [this] { ++notices; });
    }
    void start() { controller = std::make_unique<PrompterWindowController>(defaults, store); }
    xcb_window_t window() const { return xcb_window_t(controller->panel()->winId()); }
};

// No top panel on this desktop: 24 below the screen's top, centred, 440 wide.
QRect expectedFrame(int height)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    return QRect(screen.x() + (screen.width() - 440) / 2, screen.y() + 24, 440, height);
}

TEST(PrompterWindowX11Test, AskedForStatesAreWrittenBeforeTheWindowIsMapped)
{
    // A window manager reads the initial state of a window from these when it takes it on.
    XServer x;
    QWidget window;
    window.resize(440, 190);
    platform::Platform::get<platform::OverlayWindows>().prepareFloating(&window);
    const xcb_window_t id = xcb_window_t(window.winId());
    for (const char* state :
        { "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER" })
        EXPECT_TRUE(x.hasState(id, state)) << state;
    EXPECT_EQ(x.property(id, "_NET_WM_DESKTOP"), std::vector<uint32_t> { 0xFFFFFFFF });
}

TEST(PrompterWindowX11Test, FloatsOnEveryDesktopAndNeverTakesTheKeyboardEvenWhenClicked)
{
    XServer x;
    const xcb_window_t other = x.mapOtherWindow(QRect(100, 400, 400, 300));
    // A busy window manager can take a while to hand a new window the focus.
    ASSERT_TRUE(waitUntil([&] { return x.activeWindow() == other; }, 30000));

    Reader reader;
    reader.start();
    // Shown, hidden and shown again: the window manager forgets a window's state when it lets go
    // of it, so each show has to ask again.
    reader.controller->show();
    const xcb_window_t id = reader.window();
    ASSERT_TRUE(waitUntil([&] { return x.managed(id); }));
    reader.controller->hide();
    ASSERT_TRUE(waitUntil([&] { return !x.managed(id); }));
    reader.controller->show();
    const auto floats = [&] {
        return x.hasState(id, "_NET_WM_STATE_ABOVE") && x.hasState(id, "_NET_WM_STATE_SKIP_TASKBAR")
            && x.hasState(id, "_NET_WM_STATE_SKIP_PAGER")
            && x.property(id, "_NET_WM_DESKTOP") == std::vector<uint32_t> { 0xFFFFFFFF };
    };
    ASSERT_TRUE(waitUntil(floats));
    // Openbox keeps a window on every desktop through _NET_WM_DESKTOP alone and drops the sticky
    // state it does not know; a manager that knows it keeps it.
    if (x.managerSupports("_NET_WM_STATE_STICKY")) {
        EXPECT_TRUE(x.hasState(id, "_NET_WM_STATE_STICKY"));
    }

    // Clicked once it is on the screen (a click on the desktop would rightly take the keyboard
    // from the other program).
    ASSERT_TRUE(waitUntil([&] { return x.shownAt(id) == expectedFrame(190); }));
    x.moveTo(expectedFrame(190).center());
    x.press();
    x.release();
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(x.activeWindow(), other);
    EXPECT_NE(x.focus(), id);
    EXPECT_NE(QGuiApplication::applicationState(), Qt::ApplicationActive);
    EXPECT_TRUE(floats());
}

TEST(PrompterWindowX11Test, HangsUnderTheTopAtTheSavedHeight)
{
    XServer x;
    const struct {
        const char* name;
        double saved; // 0: nothing saved
        int height;
    } cases[] = { { "nothing saved", 0, 190 }, { "saved earlier", 333, 333 } };
    for (const auto& c : cases) {
        Reader reader;
        if (c.saved > 0)
            reader.defaults.setDouble(PrompterSettings::kFloatHeight, c.saved);
        reader.start();
        reader.controller->show();
        const xcb_window_t id = reader.window();
        EXPECT_TRUE(waitUntil([&] { return x.shownAt(id) == expectedFrame(c.height); }))
            << c.name << ": " << x.onScreen(id).x() << "," << x.onScreen(id).y() << " " << x.onScreen(id).width()
            << "x" << x.onScreen(id).height();
    }
}

TEST(PrompterWindowX11Test, HandleResizesKeepingTheTopAndShowBringsBackTheSameWindow)
{
    XServer x;
    Reader reader;
    reader.start();
    reader.controller->show();
    QWidget* panel = reader.controller->panel();
    const xcb_window_t id = reader.window();
    ASSERT_TRUE(waitUntil([&] { return x.shownAt(id) == expectedFrame(190); }));

    // Dragged down by the handle at the bottom edge, past the largest height: the window grows
    // under the pointer, measured on the screen, and stops at 420.
    const struct {
        int by;
        int height;
    } drags[] = { { 60, 250 }, { 400, 420 } };
    for (const auto& d : drags) {
        const QRect before = x.onScreen(id);
        const QPoint grip(before.center().x() - 100, before.bottom() - 4);
        x.moveTo(grip);
        x.press();
        for (int step = 1; step <= 10; ++step) {
            x.moveTo(grip + QPoint(0, d.by * step / 10));
            waitUntil([] { return false; }, 15);
        }
        x.release();
        EXPECT_TRUE(waitUntil([&] { return x.shownAt(id) == expectedFrame(d.height); }))
            << d.by << ": " << x.onScreen(id).y() << " " << x.onScreen(id).height();
        EXPECT_EQ(reader.defaults.doubleValue(PrompterSettings::kFloatHeight, 0), d.height);
    }

    reader.controller->hide();
    EXPECT_TRUE(waitUntil([&] { return !x.managed(id); }));
    reader.controller->show();
    EXPECT_EQ(reader.controller->panel(), panel);
    EXPECT_TRUE(waitUntil([&] { return x.shownAt(id) == expectedFrame(420); }));
    QCoreApplication::processEvents();
    // Show, hide, show; resizing posts nothing.
    EXPECT_EQ(reader.notices, 3);
}

// Last: it stops the compositor of this server for good.
TEST(PrompterWindowX11Test, WithoutCompositorTheCornersShowWhatLiesBelow)
{
    XServer x;
    xcb_connection_t* c = x.connection();
    const xcb_atom_t manager = x.atom("_NET_WM_CM_S0");
    const auto owner = [&] {
        auto* o = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, manager), nullptr);
        const xcb_window_t w = o ? o->owner : XCB_NONE;
        free(o);
        return w;
    };
    if (owner() != XCB_NONE)
        xcb_kill_client(c, owner());
    ASSERT_TRUE(waitUntil([&] { return owner() == XCB_NONE; }));
    constexpr uint32_t kBelow = 0x20C040;
    x.setRootColour(kBelow);

    Reader reader;
    reader.defaults.setDouble(PrompterSettings::kBackground, 1.0);
    reader.start();
    reader.controller->show();
    const xcb_window_t id = reader.window();
    ASSERT_TRUE(waitUntil([&] { return x.shownAt(id) == expectedFrame(190); }));
    const QRect frame = x.onScreen(id);
    // The top corners are square and drawn; the bottom ones are rounded, their very corner pixel
    // outside the shape.
    const QPoint inside[] = { frame.topLeft() + QPoint(1, 1), frame.topRight() + QPoint(-1, 1) };
    const QPoint outside[] = { frame.bottomLeft() + QPoint(1, -1), frame.bottomRight() + QPoint(-1, -1) };
    const auto shows = [&] {
        for (QPoint p : inside)
            if (x.pixel(p) != 0)
                return false;
        for (QPoint p : outside)
            if (x.pixel(p) != kBelow)
                return false;
        return true;
    };
    EXPECT_TRUE(waitUntil(shows)) << std::hex << x.pixel(inside[0]) << " " << x.pixel(inside[1]) << " "
                                  << x.pixel(outside[0]) << " " << x.pixel(outside[1]);
}

} // namespace

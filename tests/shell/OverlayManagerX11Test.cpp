// The overlay on a real X server: pointer, keyboard and buttons come through XTest, other programs
// are separate X clients.
#include "app/ThemeManager.h"
#include "panel/LiveActivityCenter.h"
#include "platform/Defaults.h"
#include "shell/OverlayManager.h"
#include "platform/Platform.h"
#include "support/TestEnvironment.h"
#include "support/fakes/FakeSecretStore.h"

#include <QProcess>
#include <QTest>
#include <cstring>
#include <gtest/gtest.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

using testing::orvinta::waitUntil;

namespace {

// A second connection that drives the server's input devices like a user would.
class XTestInput {
public:
    XTestInput()
        : m_c(xcb_connect(nullptr, nullptr))
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
    }
    ~XTestInput() { xcb_disconnect(m_c); }

    // An absolute move, as from a tablet or a remote desktop.
    void moveTo(int x, int y) { fake(XCB_MOTION_NOTIFY, 0, x, y); }
    // A relative move, as from a mouse.
    void moveBy(int dx, int dy) { fake(XCB_MOTION_NOTIFY, 1, dx, dy); }
    void press(int button = 1) { fake(XCB_BUTTON_PRESS, uint8_t(button), 0, 0); }
    void release(int button = 1) { fake(XCB_BUTTON_RELEASE, uint8_t(button), 0, 0); }
    void key(uint8_t keycode)
    {
        fake(XCB_KEY_PRESS, keycode, 0, 0);
        fake(XCB_KEY_RELEASE, keycode, 0, 0);
    }
    QPoint pointer()
    {
        xcb_query_pointer_reply_t* r = xcb_query_pointer_reply(m_c, xcb_query_pointer(m_c, m_root), nullptr);
        const QPoint p = r ? QPoint(r->root_x, r->root_y) : QPoint();
        free(r);
        return p;
    }
    xcb_window_t focus()
    {
        xcb_get_input_focus_reply_t* r = xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr);
        const xcb_window_t w = r ? r->focus : XCB_NONE;
        free(r);
        return w;
    }
    // The window's bounding shape as the server has it.
    QRegion boundingShape(xcb_window_t w)
    {
        xcb_shape_get_rectangles_reply_t* r = xcb_shape_get_rectangles_reply(
            m_c, xcb_shape_get_rectangles(m_c, w, XCB_SHAPE_SK_BOUNDING), nullptr);
        QRegion region;
        if (r) {
            const xcb_rectangle_t* rects = xcb_shape_get_rectangles_rectangles(r);
            for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(r); ++i)
                region += QRect(rects[i].x, rects[i].y, rects[i].width, rects[i].height);
        }
        free(r);
        return region;
    }
    xcb_window_t xdndOwner()
    {
        xcb_get_selection_owner_reply_t* r
            = xcb_get_selection_owner_reply(m_c, xcb_get_selection_owner(m_c, atom("XdndSelection")), nullptr);
        const xcb_window_t w = r ? r->owner : XCB_NONE;
        free(r);
        return w;
    }
    bool hasTypeList(xcb_window_t w)
    {
        xcb_get_property_reply_t* r = xcb_get_property_reply(
            m_c, xcb_get_property(m_c, 0, w, atom("XdndTypeList"), XCB_ATOM_ANY, 0, 0), nullptr);
        const bool has = r && r->type != XCB_NONE;
        free(r);
        return has;
    }
    xcb_connection_t* connection() const { return m_c; }

private:
    xcb_atom_t atom(const char* name)
    {
        xcb_intern_atom_reply_t* r
            = xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : XCB_NONE;
        free(r);
        return a;
    }

    void fake(uint8_t type, uint8_t detail, int x, int y)
    {
        xcb_test_fake_input(m_c, type, detail, XCB_CURRENT_TIME, m_root, int16_t(x), int16_t(y), 0);
        xcb_flush(m_c);
        free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
    }

    xcb_connection_t* m_c;
    xcb_window_t m_root;
};

// Another program: a separate process with its own X connection.
class OtherProgram {
public:
    explicit OtherProgram(const QString& mode)
    {
        m_process.start(testing::orvinta::binaryDir() + "/tests/shell/overlay_test_client", { mode });
        m_process.waitForReadyRead(5000);
        m_ready = m_process.readAllStandardOutput().contains("ready");
    }
    ~OtherProgram()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
    }
    bool ready() const { return m_ready; }

private:
    QProcess m_process;
    bool m_ready = false;
};

// A Qt program starting a real drag of the given kind (see DragSourceClient.cpp).
class DragSource {
public:
    explicit DragSource(const QString& mode)
    {
        m_process.start(testing::orvinta::binaryDir() + "/tests/shell/drag_source_client", { mode });
        while (!m_process.canReadLine() && m_process.waitForReadyRead(5000)) {
        }
        const QList<QByteArray> words = m_process.readLine().trimmed().split(' ');
        if (words.size() == 3 && words[0] == "ready") {
            m_centre = QPoint(words[1].toInt(), words[2].toInt());
            m_ready = true;
        }
    }
    ~DragSource()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
    }
    bool ready() const { return m_ready; }
    QPoint centre() const { return m_centre; }
    // The drag has ended in the source.
    bool finished()
    {
        return waitUntil([&] {
            m_output += m_process.readAll();
            return m_output.contains("done");
        });
    }

private:
    QProcess m_process;
    QPoint m_centre;
    bool m_ready = false;
    QByteArray m_output;
};

constexpr uint8_t kEscapeKeycode = 9;
const QPoint kOnNotch(720, 5);
const QPoint kFarAway(100, 800);

class OverlayManagerX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        input.moveTo(kFarAway.x(), kFarAway.y());
        platform::Platform::install<platform::SecretStore>(std::make_shared<testing::orvinta::FakeSecretStore>());
        defaults.setDouble("open_delay", 0.1);
    }

    OverlayManager& make()
    {
        manager = std::make_unique<OverlayManager>(defaults, center, theme);
        EXPECT_TRUE(waitUntil([&] { return manager->pillWindow() && manager->pillWindow()->isVisible(); }));
        QTest::qWait(100);
        return *manager;
    }

    bool opens(int ms = 5000) { return waitUntil([&] { return center.panelOpen(); }, ms); }
    bool closes(int ms = 5000) { return waitUntil([&] { return !center.panelOpen(); }, ms); }
    bool staysClosed(int ms) { return !waitUntil([&] { return center.panelOpen(); }, ms); }

    XTestInput input;
    platform::Defaults defaults { testing::orvinta::homeDir() + "/overlay-x11.json" };
    LiveActivityCenter center;
    ThemeManager theme { defaults };
    std::unique_ptr<OverlayManager> manager;
};

} // namespace

TEST_F(OverlayManagerX11Test, RestingOnTheNotchOpensAndLeavingCloses)
{
    make();
    input.moveTo(kOnNotch.x(), kOnNotch.y());
    ASSERT_TRUE(opens());
    input.moveTo(kFarAway.x(), kFarAway.y());
    EXPECT_TRUE(closes());
}

// How fast it opens is measured by make bench; here only that relative moves open it at all.
TEST_F(OverlayManagerX11Test, RelativeMovesOpenAndClose)
{
    make();
    input.moveBy(kOnNotch.x() - kFarAway.x(), kOnNotch.y() - kFarAway.y());
    ASSERT_TRUE(opens());
    input.moveBy(kFarAway.x() - kOnNotch.x(), kFarAway.y() - kOnNotch.y());
    EXPECT_TRUE(closes());
}

TEST_F(OverlayManagerX11Test, ClickModeOpensOnAClickOnly)
{
    defaults.setBool("open_on_click", true);
    make();
    input.moveTo(kOnNotch.x(), kOnNotch.y());
    EXPECT_TRUE(staysClosed(500));
    input.press();
    input.release();
    ASSERT_TRUE(opens());
    // The open panel takes clicks over itself only.
    input.moveTo(kFarAway.x(), kFarAway.y());
    EXPECT_TRUE(closes());
}

TEST_F(OverlayManagerX11Test, ShortcutOpenTakesTheKeyboardAndEscapeGivesItBack)
{
    make();
    const xcb_window_t panel = xcb_window_t(manager->window()->winId());
    const xcb_window_t before = input.focus();
    manager->toggleFromShortcut();
    ASSERT_TRUE(opens());
    ASSERT_TRUE(waitUntil([&] { return input.focus() == panel && QApplication::activeWindow() == manager->window(); }));
    input.key(kEscapeKeycode);
    ASSERT_TRUE(closes());
    EXPECT_TRUE(manager->dismissedByKey());
    EXPECT_TRUE(waitUntil([&] { return input.focus() != panel; }));
    EXPECT_TRUE(before == XCB_NONE || input.focus() == before || input.focus() == XCB_INPUT_FOCUS_POINTER_ROOT);
}

TEST_F(OverlayManagerX11Test, FullscreenWindowOfAnotherProgramBlocksOpening)
{
    OtherProgram fullscreen("fullscreen");
    ASSERT_TRUE(fullscreen.ready());
    make();
    EXPECT_TRUE(waitUntil([&] { return center.fullscreenActive(); }, 3000));
    input.moveTo(kOnNotch.x(), kOnNotch.y());
    EXPECT_TRUE(staysClosed(600));
    manager->toggleFromShortcut();
    EXPECT_TRUE(opens());
}

// A file dragged from another program onto the closed notch opens the panel on the shelf, however
// the source announces its types: a source with up to three types sends them in its XdndEnter and
// sets no XdndTypeList, one with more sets the list.
TEST_F(OverlayManagerX11Test, FileDraggedOntoTheNotchOpensOnTheShelf)
{
    const struct {
        QString mode;
        bool typeList;
        QString tab;
    } cases[] = {
        { "files", false, "shelf" },
        { "files-many", true, "shelf" },
        // Any drag opens the panel; only files choose the shelf.
        { "text", true, "home" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode.toStdString());
        defaults.setString("selected_tab", "home");
        make();
        DragSource source(c.mode);
        ASSERT_TRUE(source.ready());
        input.moveTo(source.centre().x(), source.centre().y());
        input.press();
        ASSERT_TRUE(waitUntil([&] { return input.xdndOwner() != XCB_NONE; }));
        // A mouse moves in small relative steps; the drag source follows each one.
        const QPoint path = kOnNotch - source.centre();
        constexpr int kSteps = 20;
        for (int i = 1; i <= kSteps; ++i) {
            const QPoint to = source.centre() + path * i / kSteps;
            const QPoint at = input.pointer();
            input.moveBy(to.x() - at.x(), to.y() - at.y());
            QTest::qWait(15);
        }
        EXPECT_TRUE(opens());
        EXPECT_EQ(defaults.stringValue("selected_tab", ""), c.tab);
        // The source announced its types the way this case is about.
        EXPECT_EQ(input.hasTypeList(input.xdndOwner()), c.typeList);
        input.release();
        EXPECT_TRUE(source.finished());
        input.moveTo(kFarAway.x(), kFarAway.y());
        EXPECT_TRUE(closes());
    }
}

// Without a compositor translucent pixels come out black, so the windows are cut to what they
// draw: the closed overlay is only the notch.
TEST_F(OverlayManagerX11Test, WithoutWindowManagerOrCompositorTheClosedOverlayIsOnlyTheNotch)
{
    QProcess::execute("openbox", { "--exit" });
    xcb_connection_t* c = input.connection();
    xcb_intern_atom_reply_t* cm = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 13, "_NET_WM_CM_S0"), nullptr);
    ASSERT_TRUE(cm);
    xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, cm->atom), nullptr);
    if (owner && owner->owner != XCB_NONE)
        xcb_kill_client(c, owner->owner);
    free(owner);
    ASSERT_TRUE(waitUntil([&] {
        xcb_get_selection_owner_reply_t* o = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, cm->atom), nullptr);
        const bool gone = o && o->owner == XCB_NONE;
        free(o);
        return gone;
    }));
    free(cm);

    make();
    const xcb_window_t panel = xcb_window_t(manager->window()->winId());
    const xcb_window_t pill = xcb_window_t(manager->pillWindow()->winId());
    EXPECT_EQ(input.boundingShape(panel), QRegion(481 - 73, 0, 146, 24));
    EXPECT_TRUE(waitUntil([&] {
        const QRegion drawn = input.boundingShape(pill);
        // The resting pill is the notch with its two 6-point flares.
        return !drawn.isEmpty() && QRect(229 - 79, 0, 158, 24).contains(drawn.boundingRect());
    }));

    input.moveTo(kOnNotch.x(), kOnNotch.y());
    ASSERT_TRUE(opens());
    EXPECT_TRUE(waitUntil([&] { return input.boundingShape(panel) == QRegion(481 - 242, 0, 484, 302); }));
    input.moveTo(kFarAway.x(), kFarAway.y());
    ASSERT_TRUE(closes());
    EXPECT_TRUE(waitUntil([&] { return input.boundingShape(panel) == QRegion(481 - 73, 0, 146, 24); }));
}

// A compositor that quits while the program runs: the windows are cut to what they draw at once,
// with no repaint of the pill to prompt it.
TEST_F(OverlayManagerX11Test, WhenTheCompositorQuitsTheClosedOverlayIsCutToTheNotch)
{
    make();
    const xcb_window_t panel = xcb_window_t(manager->window()->winId());
    const xcb_window_t pill = xcb_window_t(manager->pillWindow()->winId());
    EXPECT_TRUE(waitUntil([&] { return input.boundingShape(pill) == QRegion(manager->pillWindow()->rect()); }));

    xcb_connection_t* c = input.connection();
    xcb_intern_atom_reply_t* cm = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 13, "_NET_WM_CM_S0"), nullptr);
    ASSERT_TRUE(cm);
    xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, cm->atom), nullptr);
    ASSERT_TRUE(owner && owner->owner != XCB_NONE);
    xcb_kill_client(c, owner->owner);
    xcb_flush(c);
    free(owner);
    free(cm);

    EXPECT_TRUE(waitUntil([&] { return input.boundingShape(panel) == QRegion(481 - 73, 0, 146, 24); }));
    EXPECT_TRUE(waitUntil([&] {
        const QRegion drawn = input.boundingShape(pill);
        return !drawn.isEmpty() && QRect(229 - 79, 0, 158, 24).contains(drawn.boundingRect());
    }));
}

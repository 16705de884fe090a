// The overlay on a real X server: pointer, keyboard and buttons come through XTest, other programs
// are separate X clients.
#include "PanelOutline.h"
#include "app/ThemeManager.h"
#include "panel/LiveActivityCenter.h"
#include "platform/Defaults.h"
#include "shell/OverlayManager.h"
#include "platform/Platform.h"
#include "support/ScreenReader.h"
#include "support/TestEnvironment.h"
#include "support/X11Driver.h"
#include "support/fakes/FakeClock.h"
#include "support/fakes/FakeSecretStore.h"

#include <QByteArray>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

using testing::orvinta::waitUntil;

namespace {

xcb_atom_t atom(xcb_connection_t* c, const QByteArray& name)
{
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()), nullptr);
    const xcb_atom_t a = r ? r->atom : XCB_NONE;
    free(r);
    return a;
}

// Who owns the drag-and-drop selection: the drag source, while a drag runs.
xcb_window_t xdndOwner(xcb_connection_t* c)
{
    xcb_get_selection_owner_reply_t* r
        = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom(c, "XdndSelection")), nullptr);
    const xcb_window_t w = r ? r->owner : XCB_NONE;
    free(r);
    return w;
}

// Whether the drag source listed its types on its window rather than in its XdndEnter.
bool hasTypeList(xcb_connection_t* c, xcb_window_t w)
{
    xcb_get_property_reply_t* r
        = xcb_get_property_reply(c, xcb_get_property(c, 0, w, atom(c, "XdndTypeList"), XCB_ATOM_ANY, 0, 0), nullptr);
    const bool has = r && r->type != XCB_NONE;
    free(r);
    return has;
}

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
    // One line to the program (the toggle mode's requests).
    void tell(const QByteArray& line)
    {
        m_process.write(line + "\n");
        m_process.waitForBytesWritten(3000);
    }

private:
    QProcess m_process;
    bool m_ready = false;
};

constexpr uint32_t kEscape = 0xff1b;
const QPoint kOnNotch(720, 5);
const QPoint kFarAway(100, 800);

class OverlayManagerX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        input.moveTo(kFarAway);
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

    testing::orvinta::X11Driver input;
    testing::orvinta::ScreenReader screen;
    platform::Defaults defaults { testing::orvinta::homeDir() + "/overlay-x11.json" };
    LiveActivityCenter center;
    ThemeManager theme { defaults };
    std::unique_ptr<OverlayManager> manager;
};

} // namespace

TEST_F(OverlayManagerX11Test, RestingOnTheNotchOpensAndLeavingCloses)
{
    make();
    input.moveTo(kOnNotch);
    ASSERT_TRUE(opens());
    input.moveTo(kFarAway);
    EXPECT_TRUE(closes());
}

// How fast it opens is measured by make bench; here only that relative moves open it at all.
TEST_F(OverlayManagerX11Test, RelativeMovesOpenAndClose)
{
    make();
    input.glideTo(kOnNotch, 1);
    ASSERT_TRUE(opens());
    input.glideTo(kFarAway, 1);
    EXPECT_TRUE(closes());
}

TEST_F(OverlayManagerX11Test, ClickModeOpensOnAClickOnly)
{
    defaults.setBool("open_on_click", true);
    make();
    input.moveTo(kOnNotch);
    EXPECT_TRUE(staysClosed(500));
    input.press();
    input.release();
    ASSERT_TRUE(opens());
    // The open panel takes clicks over itself only.
    input.moveTo(kFarAway);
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
    input.key(kEscape);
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
    input.moveTo(kOnNotch);
    EXPECT_TRUE(staysClosed(600));
    manager->toggleFromShortcut();
    EXPECT_TRUE(opens());
}

// The window manager makes another program's window full screen and back, as asked: the overlay
// hears of it from the server. The program's clock stands still, so nothing that looks again
// after a while can be what finds it. A maximized window fills its frame but for the title bar;
// going full screen it fills the screen in a frame of the same size.
TEST_F(OverlayManagerX11Test, AnotherProgramsWindowGoingFullScreenAndBackIsNoticed)
{
    platform::Platform::install<platform::Clock>(std::make_shared<testing::orvinta::FakeClock>());
    const auto restoreClock = qScopeGuard([] { platform::Platform::install<platform::Clock>(nullptr); });
    OtherProgram other("toggle");
    ASSERT_TRUE(other.ready());
    make();
    for (const bool maximized : { false, true }) {
        SCOPED_TRACE(maximized ? "from a maximized window" : "from an ordinary window");
        if (maximized)
            other.tell("maximize");
        other.tell("fullscreen");
        ASSERT_TRUE(waitUntil([&] { return center.fullscreenActive(); }, 5000));
        input.moveTo(kOnNotch);
        EXPECT_TRUE(staysClosed(600));
        input.moveTo(kFarAway);

        other.tell("window");
        ASSERT_TRUE(waitUntil([&] { return !center.fullscreenActive(); }, 5000));
        input.moveTo(kOnNotch);
        ASSERT_TRUE(opens());
        input.moveTo(kFarAway);
        ASSERT_TRUE(closes());
    }
}

// Absolute moves (as remote desktops make them) over another program's window that takes the
// pointer's motion itself are heard of as they happen.
TEST_F(OverlayManagerX11Test, AbsoluteMovesOverAnotherProgramsWindowOpenAndClose)
{
    OtherProgram cover("cover");
    ASSERT_TRUE(cover.ready());
    make();
    input.moveTo(kOnNotch);
    ASSERT_TRUE(opens());
    input.moveTo(kFarAway);
    EXPECT_TRUE(closes());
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
        testing::orvinta::DragSourceProgram source(c.mode);
        ASSERT_TRUE(source.ready());
        input.moveTo(source.centre());
        input.press();
        ASSERT_TRUE(waitUntil([&] { return xdndOwner(input.connection()) != XCB_NONE; }));
        // A mouse moves in small relative steps; the drag source follows each one.
        input.glideTo(kOnNotch);
        EXPECT_TRUE(opens());
        EXPECT_EQ(defaults.stringValue("selected_tab", ""), c.tab);
        // The source announced its types the way this case is about.
        EXPECT_EQ(hasTypeList(input.connection(), xdndOwner(input.connection())), c.typeList);
        // Files let go of over the notch are taken; anything else is refused.
        input.release();
        EXPECT_EQ(source.outcome(), c.tab == "shelf" ? "copy" : "ignore");
        input.moveTo(kFarAway);
        EXPECT_TRUE(closes());
    }
}

// Without a compositor translucent pixels come out black, so the windows are cut to what they
// draw: the closed overlay is only the notch.
TEST_F(OverlayManagerX11Test, WithoutWindowManagerOrCompositorTheClosedOverlayIsOnlyTheNotch)
{
    QProcess::execute("openbox", { "--exit" });
    ASSERT_TRUE(input.setCompositor(false));

    make();
    const xcb_window_t panel = xcb_window_t(manager->window()->winId());
    const xcb_window_t pill = xcb_window_t(manager->pillWindow()->winId());
    EXPECT_EQ(screen.boundingShape(panel), QRegion(481 - 73, 0, 146, 24));
    EXPECT_TRUE(waitUntil([&] {
        const QRegion drawn = screen.boundingShape(pill);
        // The resting pill is the notch with its two 6-point flares.
        return !drawn.isEmpty() && QRect(229 - 79, 0, 158, 24).contains(drawn.boundingRect());
    }));

    input.moveTo(kOnNotch);
    ASSERT_TRUE(opens());
    // The open panel's outline, its corners round.
    EXPECT_TRUE(waitUntil([&] {
        return testing::orvinta::cutToOutline(screen.boundingShape(panel), 962, center.panelSize.toSize(), 26);
    }));
    input.moveTo(kFarAway);
    ASSERT_TRUE(closes());
    EXPECT_TRUE(waitUntil([&] { return screen.boundingShape(panel) == QRegion(481 - 73, 0, 146, 24); }));
}

// A compositor that quits while the program runs: the windows are cut to what they draw at once,
// with no repaint of the pill to prompt it.
TEST_F(OverlayManagerX11Test, WhenTheCompositorQuitsTheClosedOverlayIsCutToTheNotch)
{
    make();
    const xcb_window_t panel = xcb_window_t(manager->window()->winId());
    const xcb_window_t pill = xcb_window_t(manager->pillWindow()->winId());
    EXPECT_TRUE(waitUntil([&] { return screen.boundingShape(pill) == QRegion(manager->pillWindow()->rect()); }));

    ASSERT_TRUE(input.setCompositor(false));

    EXPECT_TRUE(waitUntil([&] { return screen.boundingShape(panel) == QRegion(481 - 73, 0, 146, 24); }));
    EXPECT_TRUE(waitUntil([&] {
        const QRegion drawn = screen.boundingShape(pill);
        return !drawn.isEmpty() && QRect(229 - 79, 0, 158, 24).contains(drawn.boundingRect());
    }));
}

// The real program on a small screen (an X server of that size, with openbox and no compositor,
// so the panel's window is cut to the outline it draws): the open settings never reach past the
// screen, whatever size the user chose for the panel, and a size that fits is drawn as chosen.
#include "RunningProgram.h"
#include "support/DBusSession.h"
#include "support/TestEnvironment.h"
#include "support/XvfbServer.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <cstdlib>
#include <gtest/gtest.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>

using testing::orvinta::waitUntil;

namespace {

// What the program's panel window draws, in screen coordinates: the bounding box of its shape.
// Empty while the panel is closed to the notch.
QRect drawnPanel(xcb_connection_t* c, qint64 pid)
{
    for (const xcb_window_t window : testing::orvinta::shownWindows(c, pid)) {
        xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
        const bool panel = geometry && geometry->width == 962;
        const QPoint origin = geometry ? QPoint(geometry->x, geometry->y) : QPoint();
        free(geometry);
        if (!panel)
            continue;
        xcb_shape_get_rectangles_reply_t* shape = xcb_shape_get_rectangles_reply(
            c, xcb_shape_get_rectangles(c, window, XCB_SHAPE_SK_BOUNDING), nullptr);
        QRect drawn;
        if (shape) {
            const xcb_rectangle_t* rects = xcb_shape_get_rectangles_rectangles(shape);
            for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(shape); ++i)
                drawn |= QRect(rects[i].x, rects[i].y, rects[i].width, rects[i].height);
        }
        free(shape);
        return drawn.translated(origin);
    }
    return {};
}

class SmallScreenX11Test : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (m_display.isNull())
            qunsetenv("DISPLAY");
        else
            qputenv("DISPLAY", m_display);
    }

    QByteArray m_display = qgetenv("DISPLAY");
    // The program's own session bus, for each launch in turn.
    testing::orvinta::DBusSession m_bus;
};

TEST_F(SmallScreenX11Test, TheSettingsNeverReachPastTheScreen)
{
    // An X server names its one screen as this one does.
    ASSERT_TRUE(m_bus.isRunning());
    const QString screenName = QGuiApplication::primaryScreen()->name();
    const struct {
        int width;
        int height;
        const char* size;
        // The width the outline is drawn at when the chosen size fits; 0 when it does not.
        int asChosen;
    } cases[] = {
        { 800, 600, "large", 0 },
        { 800, 600, "regular", (760 + 12) + 2 },
        { 640, 480, "regular", 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("%1×%2, %3").arg(c.width).arg(c.height).arg(c.size).toStdString());
        testing::orvinta::XvfbServer server;
        ASSERT_TRUE(server.start({ c.width, c.height, true, false }));
        ASSERT_TRUE(testing::orvinta::storeSettings(QString(R"({"onboarding_done": true, "welcome_shown": true,
            "panel_scales": "%1=%2", "settings_page": "general"})")
                                                        .arg(screenName, c.size)
                                                        .toUtf8()));
        qputenv("DISPLAY", server.display().toUtf8());
        testing::orvinta::RunningProgram program({ "--settings" });
        ASSERT_TRUE(program.showedFirstFrame());
        xcb_connection_t* x = xcb_connect(server.display().toUtf8().constData(), nullptr);
        ASSERT_FALSE(xcb_connection_has_error(x));
        // The settings page is in once the panel is drawn taller than any tab.
        QRect drawn;
        EXPECT_TRUE(waitUntil([&] {
            const QRect now = drawnPanel(x, program.process().processId());
            const bool still = now == drawn;
            drawn = now;
            return still && drawn.height() > 300 * c.height / 600;
        }, 20000)) << "the settings never opened";
        // It hangs from the screen's top edge, its flared corners starting above it: its sides and
        // bottom stay on the screen.
        EXPECT_GE(drawn.left(), 0) << drawn.x() << "," << drawn.y() << " " << drawn.width() << "×" << drawn.height();
        EXPECT_LT(drawn.right(), c.width);
        EXPECT_LT(drawn.bottom(), c.height);
        if (c.asChosen)
            EXPECT_NEAR(drawn.width(), c.asChosen, 2) << "drawn smaller than the size chosen, which fits";
        else
            EXPECT_GE(drawn.width(), c.width - 4) << "drawn smaller than fits";
        xcb_disconnect(x);
    }
}

} // namespace

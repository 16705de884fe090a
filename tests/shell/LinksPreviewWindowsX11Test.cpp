// The real program previews a page in its links tab, under a window manager: no window of its
// own appears beside the panel, while the preview shows or after the panel closes, and the page
// draws inside the panel's window.
#include "support/DBusSession.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <algorithm>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

namespace {

using testing::orvinta::LoopbackHttpServer;
using testing::orvinta::waitUntil;

class X11Windows {
public:
    X11Windows()
        : m_c(xcb_connect(nullptr, nullptr))
        , m_root(xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root)
        , m_pid(atom("_NET_WM_PID"))
        , m_clients(atom("_NET_CLIENT_LIST"))
    {
    }
    ~X11Windows() { xcb_disconnect(m_c); }

    // Windows the window manager manages (frames them, lists them) that belong to pid: an
    // overlay of ours never is one.
    QSet<xcb_window_t> managedBy(qint64 pid)
    {
        QSet<xcb_window_t> out;
        for (const xcb_window_t w : cardinals(m_root, m_clients, XCB_ATOM_WINDOW))
            if (cardinals(w, m_pid, XCB_ATOM_CARDINAL).value(0) == uint32_t(pid))
                out << w;
        return out;
    }

    // Windows of pid mapped straight on the root (the overlay's own).
    QSet<xcb_window_t> overlaysOf(qint64 pid)
    {
        QSet<xcb_window_t> out;
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(m_c, xcb_query_tree(m_c, m_root), nullptr);
        if (!tree)
            return out;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            xcb_get_window_attributes_reply_t* a
                = xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, children[i]), nullptr);
            if (a && a->map_state == XCB_MAP_STATE_VIEWABLE
                && cardinals(children[i], m_pid, XCB_ATOM_CARDINAL).value(0) == uint32_t(pid))
                out << children[i];
            free(a);
        }
        free(tree);
        return out;
    }

    // How many of the window's pixels, as the X server holds them, are exactly rgb.
    int pixelsOf(xcb_window_t w, uint32_t rgb)
    {
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, w), nullptr);
        if (!g)
            return 0;
        xcb_get_image_reply_t* image = xcb_get_image_reply(m_c,
            xcb_get_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, 0, 0, g->width, g->height, ~0u), nullptr);
        int count = 0;
        if (image && g->depth >= 24) {
            const auto* pixels = reinterpret_cast<const uint32_t*>(xcb_get_image_data(image));
            for (int i = 0; i < xcb_get_image_data_length(image) / 4; ++i)
                count += (pixels[i] & 0xffffff) == rgb;
        }
        free(image);
        free(g);
        return count;
    }

private:
    xcb_atom_t atom(const char* name)
    {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_NONE);
        free(r);
        return a;
    }
    QList<uint32_t> cardinals(xcb_window_t w, xcb_atom_t property, xcb_atom_t type)
    {
        QList<uint32_t> out;
        xcb_get_property_reply_t* r = xcb_get_property_reply(m_c, xcb_get_property(m_c, 0, w, property, type, 0, 1024), nullptr);
        if (r && r->format == 32) {
            const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(r));
            for (int i = 0; i < xcb_get_property_value_length(r) / 4; ++i)
                out << values[i];
        }
        free(r);
        return out;
    }

    xcb_connection_t* m_c;
    xcb_window_t m_root;
    xcb_atom_t m_pid;
    xcb_atom_t m_clients;
};

TEST(LinksPreviewWindowsX11Test, APreviewOpensNoWindowBesideThePanel)
{
    testing::orvinta::DBusSession bus;
    ASSERT_TRUE(bus.isRunning());
    LoopbackHttpServer server;
    // A page that turns one colour well after the panel has settled, to find it on screen.
    server.route("/page", LoopbackHttpServer::Reply { 200,
        "<html><body style=\"margin:0;background:#ff0000;min-height:2000px\"><h1>Hello</h1><script>"
        "setTimeout(function(){ document.body.style.background = '#00ff00'; }, 3000);</script></body></html>",
        "text/html", 0, {} });
    server.route("/favicon.ico", LoopbackHttpServer::Reply { 404, "", "text/plain", 0, {} });

    // The links tab on and chosen, with a page to preview.
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME") + "/Orvinta";
    QDir().mkpath(config);
    QFile settings(config + "/settings.json");
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write(QJsonDocument(QJsonObject { { "onboarding_done", true }, { "disabled_tabs", "" },
                                     { "selected_tab", "links" }, { "links_preview", server.url("/page").toString() } })
            .toJson());
    settings.close();

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ORVINTA_REPORT_FIRST_FRAME", "1");
    // The tests run as root, where the engine starts only with its sandbox off.
    env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
    program.setProcessEnvironment(env);
    program.setStandardErrorFile(QProcess::nullDevice());
    program.start(testing::orvinta::binaryDir() + "/src/shell/orvinta", {});
    QByteArray out;
    ASSERT_TRUE(waitUntil([&] {
        out += program.readAllStandardOutput();
        return out.contains("first-frame");
    }, 20000));
    X11Windows x;
    const qint64 pid = program.processId();
    const QSet<xcb_window_t> closed = x.overlaysOf(pid);
    EXPECT_TRUE(x.managedBy(pid).isEmpty());

    ASSERT_EQ(QProcess::execute("xdotool", { "key", "ctrl+alt+space" }), 0);
    auto pageLoaded = [&] {
        for (const auto& r : server.requests())
            if (r.path == "/page")
                return true;
        return false;
    };
    ASSERT_TRUE(waitUntil(pageLoaded, 60000)) << "the preview never asked for its page";
    // The page draws inside the panel's own window (its preview is well over 100 by 100 pixels).
    auto greenInPanel = [&] {
        int most = 0;
        for (const xcb_window_t w : x.overlaysOf(pid))
            most = std::max(most, x.pixelsOf(w, 0x00ff00));
        return most;
    };
    EXPECT_TRUE(waitUntil([&] { return greenInPanel() > 100 * 100; }, 60000))
        << "green pixels in the panel: " << greenInPanel();
    EXPECT_TRUE(x.managedBy(pid).isEmpty());

    ASSERT_EQ(QProcess::execute("xdotool", { "key", "ctrl+alt+space" }), 0);
    EXPECT_TRUE(waitUntil([&] { return x.overlaysOf(pid) == closed; }, 10000));
    EXPECT_TRUE(x.managedBy(pid).isEmpty());
    EXPECT_EQ(program.state(), QProcess::Running);

    program.terminate();
    if (!program.waitForFinished(5000))
        program.kill();
}

} // namespace

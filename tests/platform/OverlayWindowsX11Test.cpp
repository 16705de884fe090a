// Whether translucent pixels blend, as the overlay windows learn it from the X server while a
// compositor comes and goes.
#include "platform/OverlayWindows.h"
#include "support/TestEnvironment.h"

#include <QProcess>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

using testing::orvinta::waitUntil;

namespace {

// Another X client that sees who holds the compositor selection and can end that client.
class CompositorWatch {
public:
    CompositorWatch()
        : m_c(xcb_connect(nullptr, nullptr))
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, 13, "_NET_WM_CM_S0"), nullptr);
        m_atom = reply ? reply->atom : XCB_NONE;
        free(reply);
    }
    ~CompositorWatch() { xcb_disconnect(m_c); }

    xcb_window_t owner()
    {
        xcb_get_selection_owner_reply_t* reply
            = xcb_get_selection_owner_reply(m_c, xcb_get_selection_owner(m_c, m_atom), nullptr);
        const xcb_window_t w = reply ? reply->owner : XCB_NONE;
        free(reply);
        return w;
    }
    void killOwner()
    {
        if (const xcb_window_t w = owner(); w != XCB_NONE)
            xcb_kill_client(m_c, w);
        xcb_flush(m_c);
    }

private:
    xcb_connection_t* m_c;
    xcb_atom_t m_atom = XCB_NONE;
};

} // namespace

TEST(OverlayWindowsX11Test, TranslucencyFollowsTheCompositorComingAndGoing)
{
    CompositorWatch watch;
    // The test's desktop starts with a compositor.
    ASSERT_TRUE(waitUntil([&] { return watch.owner() != XCB_NONE; }));
    auto windows = platform::OverlayWindows::createDefault();
    int changes = 0;
    windows->onTranslucentChanged = [&] { ++changes; };
    EXPECT_TRUE(windows->translucent());

    watch.killOwner();
    EXPECT_TRUE(waitUntil([&] { return !windows->translucent(); }));
    EXPECT_EQ(changes, 1);

    QProcess compositor;
    compositor.start("xcompmgr", {});
    ASSERT_TRUE(compositor.waitForStarted());
    EXPECT_TRUE(waitUntil([&] { return windows->translucent(); }));
    EXPECT_EQ(changes, 2);

    compositor.terminate();
    compositor.waitForFinished();
    EXPECT_TRUE(waitUntil([&] { return !windows->translucent(); }));
    EXPECT_EQ(changes, 3);
}

// The screen-time sampler against a real X server with a window manager: the application in
// front named by its desktop entry, and the server's idle time.
#include "platform/Defaults.h"
#include "platform/IdleTime.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"
#include "support/TestEnvironment.h"
#include "support/WorkspaceAnswers.h"
#include "widgets/ScreenTimeService.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <cstring>
#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

using testing::orvinta::homeDir;
using testing::orvinta::waitUntil;

namespace {

// Another X client, as a separate program would be: its windows carry no _NET_WM_PID of ours.
class Client {
public:
    Client()
        : m_c(xcb_connect(nullptr, nullptr))
        , m_root(xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root)
    {
    }
    ~Client() { xcb_disconnect(m_c); }

    // Maps a window with the given WM_CLASS ("instance\0class\0"; empty for none) and asks the
    // window manager to make it the active one.
    xcb_window_t window(const QByteArray& wmClass)
    {
        const xcb_window_t w = xcb_generate_id(m_c);
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, w, m_root, 100, 100, 200, 120, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
            XCB_COPY_FROM_PARENT, 0, nullptr);
        if (!wmClass.isEmpty())
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, uint32_t(wmClass.size()),
                wmClass.constData());
        xcb_map_window(m_c, w);
        xcb_client_message_event_t event {};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = w;
        event.type = atom("_NET_ACTIVE_WINDOW");
        event.data.data32[0] = 2; // from a pager, so the window manager does as asked
        xcb_send_event(m_c, 0, m_root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
            reinterpret_cast<const char*>(&event));
        xcb_flush(m_c);
        return w;
    }

    bool isActive(xcb_window_t w)
    {
        auto* reply = xcb_get_property_reply(
            m_c, xcb_get_property(m_c, 0, m_root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0, 1), nullptr);
        const bool active = reply && xcb_get_property_value_length(reply) == 4
            && *static_cast<xcb_window_t*>(xcb_get_property_value(reply)) == w;
        free(reply);
        return active;
    }

    // A relative pointer move through XTest, as a mouse makes.
    void nudgePointer()
    {
        xcb_test_fake_input(m_c, XCB_MOTION_NOTIFY, 1, XCB_CURRENT_TIME, XCB_NONE, 5, 5, 0);
        free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
    }

private:
    xcb_atom_t atom(const char* name)
    {
        auto* reply = xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : XCB_NONE;
        free(reply);
        return a;
    }

    xcb_connection_t* m_c;
    xcb_window_t m_root;
};

class ScreenTimeX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString apps = homeDir() + "/.local/share/applications";
        QDir().mkpath(apps);
        QFile entry(apps + "/org.example.Sketchpad.desktop");
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nName=Sketchpad\nExec=sketchpad %F\nStartupWMClass=sketchpad-main\n");
        entry.close();
        // Fresh facilities, so the entry written above is read.
        platform::Platform::install<platform::Workspace>(platform::Workspace::createDefault());
        platform::Platform::install<platform::IdleTime>(platform::IdleTime::createDefault());
    }
    void TearDown() override
    {
        platform::Platform::install<platform::Workspace>(nullptr);
        platform::Platform::install<platform::IdleTime>(nullptr);
    }

    std::optional<QString> frontName() const
    {
        const auto app = testing::orvinta::frontmostOf(platform::Platform::get<platform::Workspace>());
        return app ? app->name : std::nullopt;
    }

    Client client;
};

} // namespace

TEST_F(ScreenTimeX11Test, TheWindowInFrontIsNamedByItsDesktopEntry)
{
    const xcb_window_t sketch = client.window(QByteArray("sketch\0sketchpad-main\0", 23));
    ASSERT_TRUE(waitUntil([&] { return client.isActive(sketch); }));
    EXPECT_EQ(frontName(), "Sketchpad");

    platform::Defaults defaults(testing::orvinta::freshPath("screentime"));
    ScreenTimeService service(defaults);
    client.nudgePointer();
    service.tick();
    EXPECT_EQ(service.apps(QDateTime::currentDateTimeUtc()), (QList<ScreenTimeService::AppTime> { { "Sketchpad", 5 } }));

    // Without an entry the window's class stands in.
    const xcb_window_t other = client.window(QByteArray("scratch\0Unlisted\0", 17));
    ASSERT_TRUE(waitUntil([&] { return client.isActive(other); }));
    EXPECT_EQ(frontName(), "Unlisted");

    // A window without a class gives no name, and the sample is skipped.
    const xcb_window_t bare = client.window({});
    ASSERT_TRUE(waitUntil([&] { return client.isActive(bare); }));
    EXPECT_EQ(frontName(), std::nullopt);
    const qint64 before = service.revision();
    client.nudgePointer();
    service.tick();
    EXPECT_EQ(service.revision(), before);
}

TEST_F(ScreenTimeX11Test, InputResetsTheIdleTimeWhichThenGrows)
{
    const platform::IdleTime& idle = platform::Platform::get<platform::IdleTime>();
    client.nudgePointer();
    const auto fresh = idle.secondsSinceLastInput();
    ASSERT_TRUE(fresh);
    EXPECT_LT(*fresh, 1.0);
    QThread::msleep(1200);
    const auto later = idle.secondsSinceLastInput();
    ASSERT_TRUE(later);
    EXPECT_GE(*later, *fresh + 1.0);
}

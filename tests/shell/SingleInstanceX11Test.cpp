// Two launches of the real program in one session: the second hands its flags to the first and
// ends without showing anything.
#include "support/DBusSession.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

namespace {

using testing::orvinta::waitUntil;

// The windows on screen that belong to process pid.
int windowsShownBy(xcb_connection_t* c, qint64 pid)
{
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_intern_atom_reply_t* pidAtom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 11, "_NET_WM_PID"), nullptr);
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    int count = 0;
    if (tree && pidAtom) {
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            xcb_get_window_attributes_reply_t* attributes
                = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr);
            xcb_get_property_reply_t* owner = xcb_get_property_reply(
                c, xcb_get_property(c, 0, children[i], pidAtom->atom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
            if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE && owner
                && xcb_get_property_value_length(owner) == 4
                && *static_cast<const uint32_t*>(xcb_get_property_value(owner)) == uint32_t(pid))
                ++count;
            free(attributes);
            free(owner);
        }
    }
    free(tree);
    free(pidAtom);
    return count;
}

class Launch {
public:
    explicit Launch(const QStringList& arguments)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ORVINTA_REPORT_FIRST_FRAME", "1");
        m_process.setProcessEnvironment(env);
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(testing::orvinta::binaryDir() + "/src/shell/orvinta", arguments);
    }
    ~Launch()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
    }
    bool showedFirstFrame()
    {
        return waitUntil([&] {
            m_output += m_process.readAllStandardOutput();
            return m_output.contains("first-frame");
        }, 20000);
    }
    QProcess& process() { return m_process; }
    QByteArray output()
    {
        m_output += m_process.readAllStandardOutput();
        return m_output;
    }

private:
    QProcess m_process;
    QByteArray m_output;
};

TEST(SingleInstanceX11Test, ASecondLaunchHandsItsFlagsToTheRunningCopyAndEnds)
{
    testing::orvinta::DBusSession bus;
    ASSERT_TRUE(bus.isRunning());
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME") + "/Orvinta";
    QDir().mkpath(config);
    QFile settings(config + "/settings.json");
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("{\"onboarding_done\": true}\n");
    settings.close();

    Launch first({});
    ASSERT_TRUE(first.showedFirstFrame());
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    const int shownBefore = windowsShownBy(x, first.process().processId());
    EXPECT_GT(shownBefore, 0);

    Launch second({ "--settings" });
    ASSERT_TRUE(second.process().waitForFinished(15000));
    EXPECT_EQ(second.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process().exitCode(), 0);
    EXPECT_FALSE(second.output().contains("first-frame"));

    // The running copy opens its panel on the settings page, as a launch with the flag would.
    EXPECT_TRUE(waitUntil([&] { return windowsShownBy(x, first.process().processId()) > shownBefore; }, 5000));
    EXPECT_EQ(first.process().state(), QProcess::Running);
    xcb_disconnect(x);
}

} // namespace

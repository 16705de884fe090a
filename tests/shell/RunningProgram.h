#pragma once

// The real program run as a user would start it, and what it shows on the X server.
#include "support/TestEnvironment.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstdlib>
#include <xcb/xcb.h>

namespace testing::orvinta {

// Writes the program's settings file in the test's home before a launch.
inline bool storeSettings(const QByteArray& json)
{
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME") + "/Orvinta";
    QDir().mkpath(config);
    QFile settings(config + "/settings.json");
    return settings.open(QIODevice::WriteOnly) && settings.write(json) == json.size();
}

// The windows on screen that belong to process pid.
inline int windowsShownBy(xcb_connection_t* c, qint64 pid)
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

class RunningProgram {
public:
    explicit RunningProgram(const QStringList& arguments)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ORVINTA_REPORT_FIRST_FRAME", "1");
        m_process.setProcessEnvironment(env);
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(binaryDir() + "/src/shell/orvinta", arguments);
    }
    ~RunningProgram()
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

} // namespace testing::orvinta

#pragma once

// The real program run as a user would start it, and what it shows on the X server.
#include "support/TestEnvironment.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstdlib>
#include <cstring>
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
inline QList<xcb_window_t> shownWindows(xcb_connection_t* c, qint64 pid)
{
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_intern_atom_reply_t* pidAtom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 11, "_NET_WM_PID"), nullptr);
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    QList<xcb_window_t> shown;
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
                shown << children[i];
            free(attributes);
            free(owner);
        }
    }
    free(tree);
    free(pidAtom);
    return shown;
}

inline int windowsShownBy(xcb_connection_t* c, qint64 pid)
{
    return int(shownWindows(c, pid).size());
}

// Waits until the program that owns window has handled every X event sent to it before now: it
// answers a window manager's ping (_NET_WM_PING) only once it has got that far. On display, when
// given, rather than the test's own.
inline bool caughtUp(xcb_window_t window, int timeoutMs = 10000, const char* display = nullptr)
{
    xcb_connection_t* c = xcb_connect(display, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // The answer goes to the root window.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    const auto atom = [c](const char* name) {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : XCB_NONE;
        free(r);
        return a;
    };
    const xcb_atom_t protocols = atom("WM_PROTOCOLS");
    const xcb_atom_t ping = atom("_NET_WM_PING");
    static uint32_t serial = 0;
    const uint32_t mine = ++serial;
    xcb_client_message_event_t message {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = protocols;
    message.data.data32[0] = ping;
    message.data.data32[1] = mine;
    message.data.data32[2] = window;
    xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(c);
    bool answered = false;
    waitUntil(
        [&] {
            while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
                if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                    const auto* reply = reinterpret_cast<const xcb_client_message_event_t*>(event);
                    answered = answered
                        || (reply->type == protocols && reply->data.data32[0] == ping && reply->data.data32[1] == mine);
                }
                free(event);
            }
            return answered;
        },
        timeoutMs);
    xcb_disconnect(c);
    return answered;
}

class RunningProgram {
public:
    // What the program writes on standard error goes to errorFile when one is given. Its
    // environment is the test's, with the variables in extra set on top.
    explicit RunningProgram(const QStringList& arguments, const QString& errorFile = QString(),
        const QProcessEnvironment& extra = QProcessEnvironment())
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ORVINTA_REPORT_FIRST_FRAME", "1");
        env.insert(extra);
        m_process.setProcessEnvironment(env);
        m_process.setStandardErrorFile(errorFile.isEmpty() ? QProcess::nullDevice() : errorFile);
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

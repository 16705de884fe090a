#pragma once

// The real program, launched with settings, with its panel opened by the shortcut.
#include "RunningProgram.h"

#include <QProcess>
#include <QStringList>
#include <memory>
#include <xcb/xcb.h>

namespace testing::orvinta {

inline bool xdotool(const QStringList& arguments) { return QProcess::execute("xdotool", arguments) == 0; }

class OpenPanel {
public:
    // What the program writes on standard error goes to errorFile when one is given.
    explicit OpenPanel(const QByteArray& settings, const QString& errorFile = QString())
        : m_x(xcb_connect(nullptr, nullptr))
    {
        if (!storeSettings(settings))
            return;
        m_program = std::make_unique<RunningProgram>(QStringList {}, errorFile);
        // The closed overlay shows the pill alone; the open panel adds a window.
        if (!m_program->showedFirstFrame() || !waitUntil([&] { return shown() > 0; }, 10000))
            return;
        const int closed = shown();
        m_open = xdotool({ "key", "ctrl+alt+space" }) && waitUntil([&] { return shown() > closed; }, 10000);
    }
    ~OpenPanel() { xcb_disconnect(m_x); }
    OpenPanel(const OpenPanel&) = delete;
    OpenPanel& operator=(const OpenPanel&) = delete;

    bool isOpen() const { return m_open; }
    QProcess& process() { return m_program->process(); }

private:
    int shown() { return windowsShownBy(m_x, m_program->process().processId()); }

    xcb_connection_t* m_x;
    std::unique_ptr<RunningProgram> m_program;
    bool m_open = false;
};

} // namespace testing::orvinta

#pragma once

#include <QString>
#include <QStringList>
#include <sys/types.h>

namespace testing::orvinta {

// A private X server for one test process, optionally with a window manager (openbox) and a
// compositor (xcompmgr) as on a real desktop. Stopped with the object.
class XvfbServer {
public:
    struct Options {
        int width = 1440;
        int height = 900;
        bool windowManager = true;
        bool compositor = true;
    };

    XvfbServer() = default;
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool start(const Options& options);
    void stop();
    QString display() const { return m_display; }

private:
    pid_t spawn(const QStringList& argv, int keepFd = -1);
    bool waitForWindowManager();

    QString m_display;
    pid_t m_xvfb = -1;
    pid_t m_wm = -1;
    pid_t m_compositor = -1;
};

} // namespace testing::orvinta

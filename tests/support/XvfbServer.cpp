#include "support/XvfbServer.h"

#include <QDeadlineTimer>
#include <QThread>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

namespace testing::orvinta {

XvfbServer::~XvfbServer()
{
    stop();
}

pid_t XvfbServer::spawn(const QStringList& argv, int keepFd)
{
    std::vector<QByteArray> storage;
    for (const QString& a : argv)
        storage.push_back(a.toLocal8Bit());
    std::vector<char*> args;
    for (auto& s : storage)
        args.push_back(s.data());
    args.push_back(nullptr);
    const QByteArray display = "DISPLAY=" + m_display.toLocal8Bit();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int devnull = ::open("/dev/null", O_RDWR);
        ::dup2(devnull, 0);
        ::dup2(devnull, 1);
        ::dup2(devnull, 2);
        for (int fd = 3; fd < 1024; ++fd)
            if (fd != keepFd)
                ::close(fd);
        if (!m_display.isEmpty())
            ::putenv(const_cast<char*>(display.constData()));
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    return pid;
}

bool XvfbServer::start(const Options& options)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return false;
    m_xvfb = spawn({ "Xvfb", "-displayfd", QString::number(fds[1]), "-screen", "0",
                       QString("%1x%2x24").arg(options.width).arg(options.height), "-nolisten", "tcp",
                       "-noreset", "+extension", "XInputExtension", "+extension", "XTEST" },
        fds[1]);
    ::close(fds[1]);
    QByteArray number;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    ::close(fds[0]);
    if (number.isEmpty()) {
        stop();
        return false;
    }
    m_display = ":" + QString::fromLatin1(number);
    if (options.windowManager) {
        m_wm = spawn({ "openbox", "--sm-disable" });
        if (!waitForWindowManager())
            return false;
    }
    if (options.compositor)
        m_compositor = spawn({ "xcompmgr" });
    return true;
}

namespace {

xcb_window_t activeWindow(xcb_connection_t* c, xcb_window_t root, xcb_atom_t active)
{
    auto* r = xcb_get_property_reply(c, xcb_get_property(c, 0, root, active, XCB_ATOM_WINDOW, 0, 1), nullptr);
    xcb_window_t w = XCB_NONE;
    if (r && r->format == 32 && xcb_get_property_value_length(r) >= 4)
        w = *static_cast<const xcb_window_t*>(xcb_get_property_value(r));
    free(r);
    return w;
}

} // namespace

// Openbox sets _NET_SUPPORTING_WM_CHECK before it has finished starting, and a window mapped in
// that gap is taken on without the keyboard. So the manager counts as ready only once it has
// focused a freshly mapped window of its own, as it will every window a test maps.
bool XvfbServer::waitForWindowManager()
{
    xcb_connection_t* c = xcb_connect(m_display.toLocal8Bit().constData(), nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    static const char name[] = "_NET_ACTIVE_WINDOW";
    auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
    const xcb_atom_t active = atom ? atom->atom : XCB_NONE;
    free(atom);

    bool ready = false;
    QDeadlineTimer deadline(30000);
    while (!ready && !deadline.hasExpired()) {
        const xcb_window_t probe = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, screen->root, 0, 0, 10, 10, 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_map_window(c, probe);
        xcb_flush(c);
        QDeadlineTimer attempt(1000);
        while (!ready && !attempt.hasExpired()) {
            ready = activeWindow(c, screen->root, active) == probe;
            if (!ready)
                QThread::msleep(20);
        }
        xcb_destroy_window(c, probe);
        xcb_flush(c);
    }
    xcb_disconnect(c);
    return ready;
}

void XvfbServer::stop()
{
    for (pid_t* pid : { &m_compositor, &m_wm, &m_xvfb }) {
        if (*pid > 0) {
            ::kill(*pid, SIGTERM);
            ::waitpid(*pid, nullptr, 0);
            *pid = -1;
        }
    }
}

} // namespace testing::orvinta

#include "support/XvfbServer.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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

// The window manager is ready once it has set _NET_SUPPORTING_WM_CHECK on the root.
bool XvfbServer::waitForWindowManager()
{
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        QProcess probe;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", m_display);
        probe.setProcessEnvironment(env);
        probe.start("xprop", { "-root", "_NET_SUPPORTING_WM_CHECK" });
        probe.waitForFinished(2000);
        if (probe.readAllStandardOutput().contains("window id"))
            return true;
        QThread::msleep(50);
    }
    return false;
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

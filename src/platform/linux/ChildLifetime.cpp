#include "platform/linux/ChildLifetime.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace platform {

namespace {

// Whether any process is left in the group (one that has ended but was not collected yet counts).
bool groupLeft(pid_t group)
{
    return ::kill(-group, 0) == 0;
}

} // namespace

void endWithThisProcess(QProcess& process)
{
    const pid_t parent = getpid();
    process.setChildProcessModifier([parent] {
        // Between fork and exec, so only calls that are safe there. The group is made before the
        // program runs, so it is there by the time the start is reported. A parent gone before
        // the signal was set would never send it.
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(127);
    });
}

void endProcessGroup(QProcess& process, int graceMs)
{
    const auto group = pid_t(process.processId());
    if (group <= 0)
        return;
    const QDeadlineTimer grace(graceMs);
    ::kill(-group, SIGTERM);
    process.waitForFinished(graceMs);
    // What the child started may still be ending, or may ignore the request.
    while (!grace.hasExpired() && groupLeft(group))
        QThread::msleep(20);
    ::kill(-group, SIGKILL);
    if (process.state() != QProcess::NotRunning)
        process.waitForFinished(1000);
}

void endProcessGroupLater(std::unique_ptr<QProcess> owned, int graceMs)
{
    QProcess* process = owned.release();
    process->disconnect();
    const auto group = pid_t(process->processId());
    if (group <= 0) {
        process->deleteLater();
        return;
    }
    ::kill(-group, SIGTERM);
    QTimer::singleShot(graceMs, process, [process, group] {
        ::kill(-group, SIGKILL);
        if (process->state() == QProcess::NotRunning)
            process->deleteLater();
        else
            QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    });
}

} // namespace platform

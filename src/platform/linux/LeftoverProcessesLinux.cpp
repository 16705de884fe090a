#include "platform/LeftoverProcesses.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform::LeftoverProcesses {

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The executable a process runs; one replaced on disk since keeps its old path.
QString executableOf(const QString& pid)
{
    QString target = QFile::symLinkTarget(QStringLiteral("/proc/") + pid + QStringLiteral("/exe"));
    if (target.endsWith(QLatin1String(" (deleted)")))
        target.chop(10);
    return target;
}

QString parentOf(const QString& pid)
{
    // "pid (name) state ppid …": the name may hold spaces and brackets, so count from its end.
    const QByteArray stat = readAll(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return {};
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    return fields.size() > 1 ? QString::fromLatin1(fields[1]) : QString();
}

QByteArray displayOf(const QString& pid)
{
    for (const QByteArray& entry : readAll(QStringLiteral("/proc/") + pid + QStringLiteral("/environ")).split('\0')) {
        if (entry.startsWith("DISPLAY="))
            return entry.mid(8);
    }
    return {};
}

} // namespace

QList<Process> find(const QString& executable)
{
    const QString wanted = QFileInfo(executable).canonicalFilePath();
    const QString ours = executableOf(QStringLiteral("self"));
    const QByteArray display = qgetenv("DISPLAY");
    QList<Process> found;
    if (wanted.isEmpty())
        return found;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 id = pid.toLongLong(&number);
        if (!number || executableOf(pid) != wanted || displayOf(pid) != display)
            continue;
        const QString parent = parentOf(pid);
        if (parent.isEmpty() || executableOf(parent) == ours)
            continue;
        QStringList arguments;
        for (const QByteArray& argument : readAll(QStringLiteral("/proc/") + pid + QStringLiteral("/cmdline")).split('\0'))
            arguments << QString::fromLocal8Bit(argument);
        // The list ends with a terminator, and begins with the program's name.
        if (!arguments.isEmpty())
            arguments.removeLast();
        if (!arguments.isEmpty())
            arguments.removeFirst();
        found.append({ id, arguments });
    }
    return found;
}

bool interruptAndWait(qint64 pid, int msecs)
{
    // Held before the signal, so the wait is on this process even should its number be reused.
    const int handle = int(syscall(SYS_pidfd_open, pid_t(pid), 0));
    if (handle < 0)
        return errno == ESRCH;
    bool ended = syscall(SYS_pidfd_send_signal, handle, SIGINT, nullptr, 0) != 0 && errno == ESRCH;
    if (!ended) {
        pollfd exit { handle, POLLIN, 0 };
        int ready;
        while ((ready = ::poll(&exit, 1, msecs)) < 0 && errno == EINTR) {
        }
        ended = ready > 0;
    }
    ::close(handle);
    return ended;
}

} // namespace platform::LeftoverProcesses

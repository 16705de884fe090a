#include "ProcessActivity.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <unistd.h>

namespace {

// Files under /proc have no size: read to the end rather than up to it.
QByteArray readProc(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The fields of /proc/PID/stat after the command name, which may hold spaces; the first one is
// the state (field 3).
QList<QByteArray> statFields(const QString& path)
{
    const QByteArray text = readProc(path);
    if (text.isEmpty())
        return {};
    return text.mid(text.lastIndexOf(')') + 2).split(' ');
}

// The process and its descendants.
QList<qint64> family(qint64 pid)
{
    QHash<qint64, QList<qint64>> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool number = false;
        const qint64 id = entry.toLongLong(&number);
        if (!number)
            continue;
        const QList<QByteArray> fields = statFields(QStringLiteral("/proc/%1/stat").arg(id));
        if (fields.size() > 1)
            children[fields[1].toLongLong()] << id;
    }
    QList<qint64> out { pid };
    for (qsizetype i = 0; i < out.size(); ++i)
        out << children.value(out[i]);
    return out;
}

qint64 voluntarySwitches(const QString& statusPath)
{
    const QList<QByteArray> lines = readProc(statusPath).split('\n');
    for (const QByteArray& line : lines) {
        if (line.startsWith("voluntary_ctxt_switches:"))
            return line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    }
    return 0;
}

} // namespace

std::optional<ProcessActivity::Sample> ProcessActivity::sample() const
{
    if (statFields(QStringLiteral("/proc/%1/stat").arg(m_pid)).size() < 15)
        return std::nullopt;
    Sample s;
    const double tick = double(::sysconf(_SC_CLK_TCK));
    for (const qint64 pid : family(m_pid)) {
        const QList<QByteArray> fields = statFields(QStringLiteral("/proc/%1/stat").arg(pid));
        // cutime and cstime are fields 16 and 17.
        if (fields.size() < 15)
            continue;
        s.reapedSeconds += (fields[13].toDouble() + fields[14].toDouble()) / tick;
        const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
        for (const QString& tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QString task = tasks + "/" + tid;
            Thread t;
            t.cpuNs = readProc(task + "/schedstat").split(' ').value(0).toLongLong();
            t.voluntarySwitches = voluntarySwitches(task + "/status");
            s.threads.insert(tid.toLongLong(), t);
        }
    }
    return s;
}

double ProcessActivity::cpuSeconds(const Sample& before, const Sample& after)
{
    qint64 ns = 0;
    for (auto it = after.threads.constBegin(); it != after.threads.constEnd(); ++it)
        ns += it->cpuNs - before.threads.value(it.key()).cpuNs;
    return double(ns) / 1e9 + after.reapedSeconds - before.reapedSeconds;
}

qint64 ProcessActivity::wakeUps(const Sample& before, const Sample& after)
{
    qint64 total = 0;
    for (auto it = after.threads.constBegin(); it != after.threads.constEnd(); ++it)
        total += it->voluntarySwitches - before.threads.value(it.key()).voluntarySwitches;
    return total;
}

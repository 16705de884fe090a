#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Helper processes an earlier run of the program left behind: it ended (a crash, a kill) while
// they ran, and they went on without it.
namespace platform::LeftoverProcesses {

struct Process {
    qint64 pid = 0;
    // Its arguments, without the program's name.
    QStringList arguments;
};

// This user's processes that run executable on this display and whose parent is no copy of this
// program. Reads the system's process table: not on the main thread.
QList<Process> find(const QString& executable);
// Asks it to finish (SIGINT) and waits up to msecs for it to end; true when it did. Blocks: not
// on the main thread.
bool interruptAndWait(qint64 pid, int msecs);

} // namespace platform::LeftoverProcesses

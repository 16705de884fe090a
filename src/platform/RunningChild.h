#pragma once

#include <QByteArray>
#include <QObject>
#include <memory>

class QProcess;

namespace platform {

// A child process running on its own, started by ChildProcess::start. Lives on the main thread;
// ending the object ends a child still running, and what it started, without waiting for them.
class RunningChild : public QObject {
    Q_OBJECT
public:
    // Takes a started process, given endGraceMs to end once asked.
    RunningChild(std::unique_ptr<QProcess> process, qint64 errorCap, int endGraceMs);
    ~RunningChild() override;

    bool isRunning() const;
    // The first errorCap bytes of its standard error so far.
    QByteArray standardError() const { return m_error; }
    // Asks the child to finish, as Ctrl+C would (SIGINT); false when it no longer runs.
    bool interrupt();
    // Blocks until the child has ended or msecs passed; true when it has ended.
    bool waitForFinished(int msecs);

signals:
    // The child has ended: its exit status, or 128 plus the signal that ended it.
    void finished(int exitStatus);

private:
    void drainError();

    std::unique_ptr<QProcess> m_process;
    qint64 m_errorCap;
    int m_endGraceMs;
    QByteArray m_error;
};

} // namespace platform

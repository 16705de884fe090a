#include "platform/ChildProcess.h"
#include "platform/RunningChild.h"
#include "platform/linux/ChildLifetime.h"

#include <QProcess>
#include <csignal>
#include <sys/types.h>

namespace platform {

std::unique_ptr<RunningChild> ChildProcess::start(const StartRequest& request)
{
    auto process = std::make_unique<QProcess>();
    process->setProgram(request.program);
    process->setArguments(request.arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    endWithThisProcess(*process);
    process->start(QIODevice::ReadOnly);
    if (!process->waitForStarted(10000)) {
        endProcessGroupLater(std::move(process));
        return nullptr;
    }
    return std::make_unique<RunningChild>(std::move(process), request.errorCap, request.endGraceMs);
}

RunningChild::RunningChild(std::unique_ptr<QProcess> process, qint64 errorCap, int endGraceMs)
    : m_process(std::move(process))
    , m_errorCap(errorCap)
    , m_endGraceMs(endGraceMs)
{
    m_process->setReadChannel(QProcess::StandardError);
    connect(m_process.get(), &QProcess::readyReadStandardError, this, &RunningChild::drainError);
    connect(m_process.get(), &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        drainError();
        // For a child ended by a signal, QProcess reports the signal's number as its code.
        emit finished(status == QProcess::CrashExit ? 128 + code : code);
    });
}

RunningChild::~RunningChild()
{
    // Asked to end and killed after the grace, with whatever it started; nothing waits for it.
    if (m_process->state() != QProcess::NotRunning)
        endProcessGroupLater(std::move(m_process), m_endGraceMs);
}

bool RunningChild::isRunning() const
{
    return m_process->state() == QProcess::Running;
}

bool RunningChild::interrupt()
{
    const qint64 pid = m_process->processId();
    if (!isRunning() || pid <= 0)
        return false;
    return ::kill(pid_t(pid), SIGINT) == 0;
}

bool RunningChild::waitForFinished(int msecs)
{
    if (m_process->state() == QProcess::NotRunning)
        return true;
    return m_process->waitForFinished(msecs);
}

void RunningChild::drainError()
{
    const QByteArray chunk = m_process->readAllStandardError();
    if (m_error.size() < m_errorCap)
        m_error += chunk.left(m_errorCap - m_error.size());
}

} // namespace platform

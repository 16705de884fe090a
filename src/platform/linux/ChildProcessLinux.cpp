#include "platform/ChildProcess.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>

namespace platform {

namespace {

// Program, arguments and environment of a request; no input, standard error thrown away.
void prepare(QProcess& process, const ChildProcess::Request& request)
{
    process.setProgram(request.program);
    process.setArguments(request.arguments);
    if (!request.environment.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (auto it = request.environment.begin(); it != request.environment.end(); ++it)
            env.insert(it.key(), it.value());
        process.setProcessEnvironment(env);
    }
    process.setStandardErrorFile(QProcess::nullDevice());
    process.setStandardInputFile(QProcess::nullDevice());
}

class QProcessChild : public ChildProcess {
public:
    std::optional<QByteArray> run(const Request& request) override
    {
        QProcess process;
        prepare(process, request);
        process.start(QIODevice::ReadOnly);
        if (!process.waitForStarted(request.timeoutMs))
            return std::nullopt;

        QByteArray output;
        QDeadlineTimer deadline(request.timeoutMs);
        while (process.state() != QProcess::NotRunning) {
            if (deadline.hasExpired()) {
                process.kill();
                process.waitForFinished(1000);
                return std::nullopt;
            }
            process.waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 100)));
            output += process.readAllStandardOutput();
            if (output.size() > request.outputCap) {
                process.kill();
                process.waitForFinished(1000);
                return std::nullopt;
            }
        }
        output += process.readAllStandardOutput();
        if (output.size() > request.outputCap)
            return std::nullopt;
        return output;
    }

    std::optional<int> runForStatus(const Request& request) override
    {
        QProcess process;
        prepare(process, request);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(QIODevice::ReadOnly);
        if (!process.waitForStarted(request.timeoutMs))
            return std::nullopt;
        if (!process.waitForFinished(request.timeoutMs)) {
            process.kill();
            process.waitForFinished(1000);
            return std::nullopt;
        }
        if (process.exitStatus() != QProcess::NormalExit)
            return std::nullopt;
        return process.exitCode();
    }
};

} // namespace

std::shared_ptr<ChildProcess> ChildProcess::createDefault()
{
    return std::make_shared<QProcessChild>();
}

} // namespace platform

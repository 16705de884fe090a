#include "platform/Background.h"
#include "platform/ChildProcess.h"
#include "platform/linux/ChildLifetime.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>

namespace platform {

namespace {

// Program, arguments, environment and no standard input.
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
    process.setStandardInputFile(QProcess::nullDevice());
    endWithThisProcess(process);
}

class QProcessChild : public ChildProcess {
public:
    std::optional<QByteArray> run(const Request& request) override
    {
        const Background::BlockingWait waiting;
        QProcess process;
        prepare(process, request);
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start(QIODevice::ReadOnly);
        if (!process.waitForStarted(request.timeoutMs))
            return std::nullopt;

        QByteArray output;
        QDeadlineTimer deadline(request.timeoutMs);
        while (process.state() != QProcess::NotRunning) {
            if (deadline.hasExpired()) {
                endProcessGroup(process);
                return std::nullopt;
            }
            process.waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 100)));
            output += process.readAllStandardOutput();
            if (output.size() > request.outputCap) {
                endProcessGroup(process);
                return std::nullopt;
            }
        }
        output += process.readAllStandardOutput();
        if (output.size() > request.outputCap)
            return std::nullopt;
        return output;
    }

    Outcome runForOutcome(const Request& request) override
    {
        const Background::BlockingWait waiting;
        Outcome outcome;
        QProcess process;
        prepare(process, request);
        if (!request.keepStandardError)
            process.setStandardErrorFile(QProcess::nullDevice());
        if (request.discardOutput)
            process.setStandardOutputFile(QProcess::nullDevice());
        process.start(QIODevice::ReadOnly);
        if (!process.waitForStarted(request.timeoutMs))
            return outcome;
        outcome.started = true;

        QDeadlineTimer deadline(request.timeoutMs);
        // Only channels that are pipes are read: with both sent to the null device QProcess is
        // not open for reading at all, and a read would only warn.
        auto drain = [&] {
            if (!request.discardOutput) {
                const QByteArray out = process.readAllStandardOutput();
                if (outcome.output.size() + out.size() > request.outputCap)
                    outcome.outputTooLong = true;
                else
                    outcome.output += out;
            }
            if (request.keepStandardError) {
                const QByteArray err = process.readAllStandardError();
                outcome.error += err.left(qMax<qint64>(0, request.errorCap - outcome.error.size()));
            }
        };
        while (process.state() != QProcess::NotRunning) {
            if (deadline.hasExpired()) {
                outcome.timedOut = true;
                endProcessGroup(process);
                drain();
                return outcome;
            }
            // Waiting for the end (not for output) also reads both pipes, and does not spin when
            // the output goes to the null device.
            process.waitForFinished(int(qMin<qint64>(deadline.remainingTime(), 100)));
            drain();
        }
        drain();
        if (process.exitStatus() == QProcess::NormalExit)
            outcome.exitStatus = process.exitCode();
        return outcome;
    }
};

} // namespace

ChildProcess::Outcome ChildProcess::runForOutcome(const Request& request)
{
    Outcome outcome;
    const std::optional<QByteArray> output = run(request);
    outcome.started = output.has_value();
    if (output) {
        outcome.output = *output;
        outcome.exitStatus = 0;
    }
    return outcome;
}

std::shared_ptr<ChildProcess> ChildProcess::createDefault()
{
    return std::make_shared<QProcessChild>();
}

} // namespace platform

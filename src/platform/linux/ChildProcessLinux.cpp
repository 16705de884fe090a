#include "platform/ChildProcess.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>

namespace platform {

namespace {

class QProcessChild : public ChildProcess {
public:
    std::optional<QByteArray> run(const Request& request) override
    {
        QProcess process;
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
};

} // namespace

std::shared_ptr<ChildProcess> ChildProcess::createDefault()
{
    return std::make_shared<QProcessChild>();
}

} // namespace platform

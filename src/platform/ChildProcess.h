#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace platform {

class RunningChild;

// Runs a program as a child and collects what it prints. Programs get an argument list (never a
// shell); their standard error is thrown away. Every child runs in a process group of its own and
// ends with the program: it gets SIGTERM when the program ends, however it ends. A child stopped
// early (its time limit, too much output, its owner gone) is ended with all it started: SIGTERM
// to its group, then SIGKILL to what is left after a grace.
class ChildProcess {
public:
    struct Request {
        QString program;
        QStringList arguments;
        // Added to (and replacing entries of) the program's own environment.
        QMap<QString, QString> environment;
        // The child is ended after this long, and the run counts as failed.
        int timeoutMs = 10000;
        // Output beyond this many bytes makes the run fail.
        qint64 outputCap = 4 * 1024 * 1024;
        // For runForOutcome: keep the standard error (up to errorCap bytes, the rest is read and
        // dropped) and throw the standard output away unwatched.
        bool keepStandardError = false;
        bool discardOutput = false;
        qint64 errorCap = 64 * 1024;
    };

    // How a run went, for callers that need more than the output.
    struct Outcome {
        bool started = false;
        bool timedOut = false;
        // Set when the child exited normally (not killed, not crashed).
        std::optional<int> exitStatus;
        QByteArray output;
        QByteArray error;
        bool outputTooLong = false;
    };

    // A child started to run on its own (see start).
    struct StartRequest {
        QString program;
        QStringList arguments;
        // Standard error is read while the child runs, so it never blocks on a full pipe; this much
        // of it is kept.
        qint64 errorCap = 64 * 1024;
        // How long the child has to end once asked (its owner gone) before it is killed: a helper
        // that ends itself in its own time is given more than that time.
        int endGraceMs = 2000;
    };

    virtual ~ChildProcess() = default;
    // Blocks until the child has ended. Its standard output, whatever its exit status; none when
    // it could not be started, ran out of time or printed too much.
    virtual std::optional<QByteArray> run(const Request& request) = 0;
    // Blocks until the child has ended or was stopped at its time-out.
    virtual Outcome runForOutcome(const Request& request);

    // Starts a child and returns at once (main thread); none when it could not be started. Its
    // standard input and output are the null device.
    virtual std::unique_ptr<RunningChild> start(const StartRequest& request);

    static std::shared_ptr<ChildProcess> createDefault();
};

} // namespace platform

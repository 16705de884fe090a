/*
 * Runs real /bin/sh children through platform::ChildProcess and checks what comes back from them.
 * run() gives the output bytes or nothing, runForOutcome() a record with exit status and both
 * channels, and start() a child that lives as long as its owner. The last test uses a script that
 * writes the pid of its own background child to a file; the test reads that pid and then polls
 * until the process is gone.
 */
#include "platform/ChildProcess.h"
#include "platform/RunningChild.h"
#include "support/MessageCatcher.h"
#include "support/Processes.h"
#include "support/TestEnvironment.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using testing::orvinta::processAlive;

namespace {

// After "sh -c script" the next argument becomes $0, so a script can print back exactly what it
// was handed. The text holds blanks, a semicolon and a command substitution, which would come out
// changed if another shell parsed it on the way. An empty optional means the run failed, which
// differs from a run that printed nothing.
std::optional<QByteArray> runShell(const QString& script, QMap<QString, QString> env = {}, int timeoutMs = 5000,
    qint64 cap = 1024)
{
    platform::ChildProcess::Request request;
    request.program = "/bin/sh";
    request.arguments = { "-c", script, "name with spaces; $(touch nope)" };
    request.environment = std::move(env);
    request.timeoutMs = timeoutMs;
    request.outputCap = cap;
    return platform::ChildProcess::createDefault()->run(request);
}

} // namespace

TEST(ChildProcessTest, ArgumentsReachTheProgramUntouchedAndStderrIsDropped)
{
    EXPECT_EQ(runShell("printf '%s' \"$0\"; echo oops >&2"), QByteArray("name with spaces; $(touch nope)"));
    qputenv("ORVINTA_INHERITED", "kept");
    // Getting both words shows that the request's variables are laid over the inherited
    // environment and do not replace it as a whole.
    EXPECT_EQ(runShell("printf '%s %s' \"$ORVINTA_INHERITED\" \"$ORVINTA_ADDED\"", { { "ORVINTA_ADDED", "new" } }),
        QByteArray("kept new"));
    // For a name on both sides the request's value wins.
    EXPECT_EQ(runShell("printf '%s' \"$ORVINTA_INHERITED\"", { { "ORVINTA_INHERITED", "replaced" } }),
        QByteArray("replaced"));
    EXPECT_EQ(runShell("printf partial; exit 7"), QByteArray("partial")) << "the exit status is not looked at";
}

TEST(ChildProcessTest, FailuresGiveNoOutput)
{
    platform::ChildProcess::Request missing;
    missing.program = testing::orvinta::homeDir() + "/no-such-program";
    EXPECT_FALSE(platform::ChildProcess::createDefault()->run(missing).has_value());

    QElapsedTimer timer;
    timer.start();
    // The script has already printed "early" when the 300 ms run out, so this also shows that
    // partial output of a timed-out child is not handed back.
    EXPECT_FALSE(runShell("printf early; sleep 30", {}, 300).has_value());
    // The bound lies between the 300 ms limit and the 30 s sleep: it can only hold if run() did
    // not wait for the script's own end.
    EXPECT_LT(timer.elapsed(), 5000) << "a child that runs too long is killed";

    // Passing the cap, 5000 bytes against 1024, fails the run; it does not return the first 1024.
    EXPECT_FALSE(runShell("head -c 5000 /dev/zero", {}, 5000, 1024).has_value());
}

TEST(ChildProcessTest, RunForOutcomeKeepsTheChannelsAskedFor)
{
    // The rows are the four combinations of the two flags. A channel that is not kept comes back
    // empty and leaves the other one as it was.
    struct Case {
        bool keepStandardError;
        bool discardOutput;
        QByteArray output;
        QByteArray error;
    } cases[] = {
        { false, false, "out", "" },
        { true, false, "out", "err" },
        { false, true, "", "" },
        { true, true, "", "err" },
    };
    // Must exist before the first run, so that warnings from all four rows are caught.
    testing::orvinta::MessageCatcher messages;
    for (const Case& c : cases) {
        platform::ChildProcess::Request request;
        request.program = "/bin/sh";
        request.arguments = { "-c", "printf out; printf err >&2; exit 3" };
        request.keepStandardError = c.keepStandardError;
        request.discardOutput = c.discardOutput;
        const auto outcome = platform::ChildProcess::createDefault()->runForOutcome(request);
        const std::string label = "keep stderr " + std::to_string(c.keepStandardError) + ", discard output "
            + std::to_string(c.discardOutput);
        EXPECT_TRUE(outcome.started) << label;
        EXPECT_EQ(outcome.exitStatus, 3) << label;
        EXPECT_EQ(outcome.output, c.output) << label;
        EXPECT_EQ(outcome.error, c.error) << label;
    }
    // A channel sent to the null device is never read: QProcess warns once per read otherwise.
    EXPECT_TRUE(messages.containing("QIODevice").isEmpty()) << messages.containing("QIODevice").join('\n').toStdString();
}

namespace {

// The pid a script wrote to file, once it has.
qint64 pidIn(const QString& file)
{
    // Stays 0 while the file is absent or holds no number, which the caller's ASSERT_GT turns into
    // a failure.
    qint64 pid = 0;
    testing::orvinta::waitUntil([&] {
        QFile f(file);
        const QByteArray text = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        pid = text.trimmed().toLongLong();
        // echo writes the newline last, so waiting for it avoids taking half a number, such as 12
        // from 1234, for the pid.
        return text.endsWith('\n');
    }, 10000);
    return pid;
}

// A script that ignores SIGTERM and starts a child that ignores it too, noting the child's pid.
QStringList stubbornScript(const QString& pidFile, const QString& then)
{
    // The trap comes first because an ignored signal stays ignored in processes started
    // afterwards; sleep would otherwise die of SIGTERM. The path stands in single quotes and so
    // must not contain one.
    return { "-c", "trap '' TERM; sleep 1000 & echo $! > '" + pidFile + "'; " + then };
}

} // namespace

// A child stopped early (its time limit, too much output, its owner gone) is ended with all it
// started, whatever they do with SIGTERM: nothing of it runs on unseen.
TEST(ChildProcessTest, AChildStoppedEarlyEndsWithAllItStarted)
{
    struct Case {
        const char* what;
        QString then;
        std::function<void(const QStringList& arguments)> run;
    };
    const auto runFor = [](int timeoutMs, qint64 cap) {
        // The limits are captured by value, since runFor has returned by the time the row is run.
        return [timeoutMs, cap](const QStringList& arguments) {
            platform::ChildProcess::Request request;
            request.program = "/bin/sh";
            request.arguments = arguments;
            request.timeoutMs = timeoutMs;
            request.outputCap = cap;
            EXPECT_FALSE(platform::ChildProcess::createDefault()->run(request).has_value());
        };
    };
    const Case cases[] = {
        { "out of time", "wait", runFor(1000, 1024) },
        { "too much output", "head -c 5000 /dev/zero; wait", runFor(20000, 1024) },
        { "its owner gone", "wait", [](const QStringList& arguments) {
             auto child = platform::ChildProcess::createDefault()->start({ "/bin/sh", arguments });
             ASSERT_TRUE(child);
             // Gives the script time to write its pid before the owner lets go.
             QTest::qWait(500);
             child.reset();
         } },
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString pidFile = testing::orvinta::homeDir() + QStringLiteral("/started-%1").arg(++n);
        // A file left by an earlier run would hand pidIn an old pid.
        QFile::remove(pidFile);
        c.run(stubbornScript(pidFile, c.then));
        const qint64 started = pidIn(pidFile);
        ASSERT_GT(started, 0);
        // The sleep would last 1000 s, so its end within 15 s cannot be its own.
        EXPECT_TRUE(testing::orvinta::waitUntil([&] { return !processAlive(started); }, 15000)) << "what the child started runs on";
    }
}

#include "platform/ChildProcess.h"
#include "support/MessageCatcher.h"
#include "support/TestEnvironment.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {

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
    EXPECT_EQ(runShell("printf '%s %s' \"$ORVINTA_INHERITED\" \"$ORVINTA_ADDED\"", { { "ORVINTA_ADDED", "new" } }),
        QByteArray("kept new"));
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
    EXPECT_FALSE(runShell("printf early; sleep 30", {}, 300).has_value());
    EXPECT_LT(timer.elapsed(), 5000) << "a child that runs too long is killed";

    EXPECT_FALSE(runShell("head -c 5000 /dev/zero", {}, 5000, 1024).has_value());
}

TEST(ChildProcessTest, RunForOutcomeKeepsTheChannelsAskedFor)
{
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

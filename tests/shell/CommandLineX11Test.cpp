// The real program asked for its help, its version, or given an option it does not know: it
// answers and ends at once, without a display, a session bus or settings.
#include "support/TestEnvironment.h"

#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

struct Outcome {
    int exitCode = -1;
    QString out;
    QString err;
};

Outcome run(const QStringList& arguments)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Anything that started would fail without these, so an answer proves nothing started.
    env.remove("DISPLAY");
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    env.insert("XDG_CONFIG_HOME", testing::orvinta::homeDir() + "/cli-config");
    process.setProcessEnvironment(env);
    process.start(testing::orvinta::binaryDir() + "/src/shell/orvinta", arguments);
    Outcome r;
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
        return r;
    }
    if (process.exitStatus() == QProcess::NormalExit)
        r.exitCode = process.exitCode();
    r.out = QString::fromUtf8(process.readAllStandardOutput());
    r.err = QString::fromUtf8(process.readAllStandardError());
    return r;
}

TEST(CommandLineX11Test, HelpAndVersionAnswerOnStandardOutputAndEnd)
{
    for (const QStringList& args : { QStringList { "--help" }, QStringList { "-h" }, QStringList { "--settings", "--help" } }) {
        const Outcome r = run(args);
        EXPECT_EQ(r.exitCode, 0) << args.join(' ').toStdString();
        for (const char* option : { "--settings", "--welcome", "--help", "--version" })
            EXPECT_TRUE(r.out.contains(QLatin1String(option))) << option;
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    }
    const Outcome version = run({ "--version" });
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(version.out.startsWith("Orvinta ")) << version.out.toStdString();
    EXPECT_EQ(version.out.count('\n'), 1);
    EXPECT_TRUE(version.err.isEmpty());
    // Nothing was written on the way.
    EXPECT_FALSE(QDir(testing::orvinta::homeDir() + "/cli-config").exists());
}

TEST(CommandLineX11Test, AnUnknownOptionIsReportedOnStandardErrorWithExitCode2)
{
    for (const QStringList& args : { QStringList { "--setting" }, QStringList { "--settings", "-x" }, QStringList { "stray" } }) {
        const Outcome r = run(args);
        EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_TRUE(r.err.startsWith("orvinta: ")) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(args.last())) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("--help"));
    }
}

} // namespace

#include "shell/DisplayConnection.h"

#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <gtest/gtest.h>
#include <optional>

namespace {

// The environment a program started now receives.
QMap<QByteArray, QByteArray> startedProgramsEnvironment()
{
    QProcess env;
    env.start("/usr/bin/env", {});
    env.waitForFinished(10000);
    QMap<QByteArray, QByteArray> vars;
    for (const QByteArray& line : env.readAllStandardOutput().split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0)
            vars.insert(line.left(eq), line.mid(eq + 1));
    }
    return vars;
}

void setOrUnset(const char* name, const std::optional<QByteArray>& value)
{
    if (value)
        qputenv(name, *value);
    else
        qunsetenv(name);
}

// The connection's own settings never reach the programs the panel starts, and the user's own
// choices are neither changed nor dropped.
TEST(DisplayConnectionTest, ProgramsStartedAfterConnectingGetTheUsersEnvironment)
{
    const struct {
        const char* name;
        std::optional<QByteArray> platform;
        std::optional<QByteArray> sharedMemory;
        QByteArray sharedMemoryWhileConnecting;
    } cases[] = {
        { "nothing set", std::nullopt, std::nullopt, "1" },
        { "the user's own", QByteArray("wayland"), QByteArray("0"), "0" },
        { "the same as the connection's", QByteArray("xcb"), QByteArray("1"), "1" },
    };
    const std::optional<QByteArray> platform
        = qEnvironmentVariableIsSet("QT_QPA_PLATFORM") ? std::optional(qgetenv("QT_QPA_PLATFORM")) : std::nullopt;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setOrUnset("QT_QPA_PLATFORM", c.platform);
        setOrUnset("QT_XCB_NO_MITSHM", c.sharedMemory);
        DisplayConnection::prepare();
        EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), "xcb");
        EXPECT_EQ(qgetenv("QT_XCB_NO_MITSHM"), c.sharedMemoryWhileConnecting);
        DisplayConnection::connected();

        const QMap<QByteArray, QByteArray> received = startedProgramsEnvironment();
        ASSERT_TRUE(received.contains("PATH"));
        EXPECT_EQ(received.contains("QT_QPA_PLATFORM"), c.platform.has_value());
        if (c.platform) {
            EXPECT_EQ(received.value("QT_QPA_PLATFORM"), *c.platform);
        }
        EXPECT_EQ(received.contains("QT_XCB_NO_MITSHM"), c.sharedMemory.has_value());
        if (c.sharedMemory) {
            EXPECT_EQ(received.value("QT_XCB_NO_MITSHM"), *c.sharedMemory);
        }
    }
    qunsetenv("QT_XCB_NO_MITSHM");
    setOrUnset("QT_QPA_PLATFORM", platform);
}

} // namespace

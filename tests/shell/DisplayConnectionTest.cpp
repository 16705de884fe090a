#include "shell/DisplayConnection.h"

#include <QByteArray>
#include <gtest/gtest.h>
#include <optional>

namespace {

// The connection's own setting never reaches the programs the panel starts, and the user's own
// choice is neither changed nor dropped.
TEST(DisplayConnectionTest, SharedMemoryIsOffForThisConnectionOnly)
{
    const struct {
        const char* name;
        std::optional<QByteArray> users;
        QByteArray whileConnecting;
        std::optional<QByteArray> handedOn;
    } cases[] = {
        { "nothing set", std::nullopt, "1", std::nullopt },
        { "the user's own", QByteArray("0"), "0", QByteArray("0") },
    };
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    for (const auto& c : cases) {
        if (c.users)
            qputenv("QT_XCB_NO_MITSHM", *c.users);
        else
            qunsetenv("QT_XCB_NO_MITSHM");
        DisplayConnection::prepare();
        EXPECT_EQ(qgetenv("QT_XCB_NO_MITSHM"), c.whileConnecting) << c.name;
        EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), "xcb") << c.name;
        DisplayConnection::connected();
        EXPECT_EQ(qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"), c.handedOn.has_value()) << c.name;
        if (c.handedOn) {
            EXPECT_EQ(qgetenv("QT_XCB_NO_MITSHM"), *c.handedOn) << c.name;
        }
    }
    qunsetenv("QT_XCB_NO_MITSHM");
    qputenv("QT_QPA_PLATFORM", platform);
}

} // namespace

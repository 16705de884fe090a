// Quitting the real program while a peer holds its answer: the program ends at once and drops
// the work it had queued for that peer.
#include "RunningProgram.h"
#include "support/DBusSession.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <gtest/gtest.h>

namespace {

using testing::orvinta::waitUntil;
using Paths = QList<QDBusObjectPath>;

// A keyring whose every item is locked and whose unlock prompt the user never answers, as when
// the unlock dialog stands unnoticed on another screen.
class PromptingKeyring : public QDBusVirtualObject {
public:
    explicit PromptingKeyring(QDBusConnection bus)
        : m_bus(std::move(bus))
    {
        m_registered = m_bus.registerVirtualObject("/", this, QDBusConnection::SubPath)
            && m_bus.registerService("org.freedesktop.secrets");
    }
    ~PromptingKeyring() override
    {
        m_bus.unregisterService("org.freedesktop.secrets");
        m_bus.unregisterObject("/", QDBusConnection::UnregisterTree);
    }

    bool isRegistered() const { return m_registered; }
    int searches() const { return m_searches; }
    int prompts() const { return m_prompts; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.type() != QDBusMessage::MethodCallMessage)
            return false;
        const QString method = message.member();
        if (method == "SearchItems") {
            ++m_searches;
            const Paths locked { QDBusObjectPath("/org/freedesktop/secrets/collection/login/1") };
            connection.send(message.createReply({ QVariant::fromValue(Paths()), QVariant::fromValue(locked) }));
        } else if (method == "Unlock") {
            connection.send(message.createReply(
                { QVariant::fromValue(Paths()), QVariant::fromValue(QDBusObjectPath("/org/freedesktop/secrets/prompt/1")) }));
        } else if (method == "Prompt") {
            ++m_prompts;
            // Shown, and never answered: no Completed signal follows.
            connection.send(message.createReply());
        } else {
            connection.send(message.createReply());
        }
        return true;
    }
    QString introspect(const QString&) const override { return {}; }

private:
    QDBusConnection m_bus;
    bool m_registered = false;
    int m_searches = 0;
    int m_prompts = 0;
};

TEST(QuitX11Test, QuittingWhileTheKeyringWaitsForTheUserEndsAtOnceAndAsksNoMore)
{
    testing::orvinta::DBusSession bus;
    ASSERT_TRUE(bus.isRunning());
    PromptingKeyring keyring(bus.connection("prompting-keyring"));
    ASSERT_TRUE(keyring.isRegistered());
    ASSERT_TRUE(testing::orvinta::storeSettings("{\"onboarding_done\": true}\n"));
    testing::orvinta::RunningProgram program({});
    ASSERT_TRUE(program.showedFirstFrame());
    // The keys the program reads at start-up wait behind the first one's prompt.
    ASSERT_TRUE(waitUntil([&] { return keyring.prompts() > 0; }, 30000));
    const int searches = keyring.searches();

    program.process().terminate();
    // A prompt holds a read for two minutes, and each queued read would show its own.
    EXPECT_TRUE(waitUntil([&] { return program.process().state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(keyring.searches(), searches);
}

} // namespace

#include "platform/SecretStore.h"
#include "support/DBusSession.h"
#include "support/TestEnvironment.h"

#include <QDBusConnectionInterface>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

using Status = platform::SecretStore::Status;
using testing::orvinta::DBusSession;

namespace {

const QString kService = "com.orvinta.keys";

// A real keyring: gnome-keyring's secrets component on a private bus, its login keyring created
// and unlocked with a password given on its standard input.
class Keyring {
public:
    explicit Keyring(DBusSession& bus)
    {
        m_daemon.start("gnome-keyring-daemon", { "--foreground", "--unlock", "--components=secrets" });
        if (!m_daemon.waitForStarted(5000))
            return;
        m_daemon.write("orvinta-test-password");
        m_daemon.closeWriteChannel();
        QDBusConnection probe = bus.connection("keyring-probe");
        m_running = testing::orvinta::waitUntil(
            [&] { return probe.interface()->isServiceRegistered("org.freedesktop.secrets").value(); }, 10000);
    }
    ~Keyring()
    {
        m_daemon.terminate();
        m_daemon.waitForFinished(3000);
    }
    bool isRunning() const { return m_running; }

private:
    QProcess m_daemon;
    bool m_running = false;
};

// A session bus that can start no services, unlike the stock session configuration, which
// would start gnome-keyring on demand.
class BareBus {
public:
    BareBus()
    {
        // The stock session configuration without its service folders.
        QFile stock("/usr/share/dbus-1/session.conf");
        if (!stock.open(QIODevice::ReadOnly))
            return;
        const QString config = testing::orvinta::homeDir() + "/bare-bus.conf";
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(stock.readAll().replace("<standard_session_servicedirs />", ""));
        file.close();
        m_daemon.start("dbus-daemon", { "--config-file=" + config, "--nofork", "--nopidfile", "--print-address=1" });
        if (!m_daemon.waitForStarted(5000))
            return;
        while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(5000)) { }
        const QByteArray address = m_daemon.readLine().trimmed();
        if (address.isEmpty())
            return;
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        m_running = true;
    }
    ~BareBus()
    {
        m_daemon.terminate();
        m_daemon.waitForFinished(3000);
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    bool isRunning() const { return m_running; }

private:
    QProcess m_daemon;
    bool m_running = false;
};

} // namespace

TEST(SecretStoreTest, StoresReadsReplacesAndDeletesInARealKeyring)
{
    DBusSession bus;
    ASSERT_TRUE(bus.isRunning());
    Keyring keyring(bus);
    ASSERT_TRUE(keyring.isRunning());
    auto store = platform::SecretStore::createDefault();
    ASSERT_TRUE(store->available());

    EXPECT_EQ(store->find(kService, "datafast").status, Status::NotFound);
    ASSERT_EQ(store->store(kService, "datafast", "df-first"), Status::Ok);
    EXPECT_EQ(store->store(kService, "openrouter_ai", "sk-or-1"), Status::Ok);

    auto found = store->find(kService, "datafast");
    EXPECT_EQ(found.status, Status::Ok);
    EXPECT_EQ(found.data, "df-first");

    // Replacing keeps one item with the new value; the other account is untouched.
    ASSERT_EQ(store->store(kService, "datafast", "df-second ✓"), Status::Ok);
    EXPECT_EQ(store->find(kService, "datafast").data, QString("df-second ✓").toUtf8());
    EXPECT_EQ(store->find(kService, "openrouter_ai").data, "sk-or-1");
    EXPECT_EQ(store->find("another.service", "datafast").status, Status::NotFound);

    // Bytes come back exactly, also when they are not text.
    const QByteArray raw("\xff\x00\xfe", 3);
    ASSERT_EQ(store->store(kService, "raw", raw), Status::Ok);
    EXPECT_EQ(store->find(kService, "raw").data, raw);

    ASSERT_EQ(store->remove(kService, "datafast"), Status::Ok);
    EXPECT_EQ(store->find(kService, "datafast").status, Status::NotFound);
    EXPECT_EQ(store->remove(kService, "datafast"), Status::Ok);
    EXPECT_EQ(store->find(kService, "openrouter_ai").data, "sk-or-1");
}

TEST(SecretStoreTest, SessionWithoutASecretServiceIsUnavailable)
{
    BareBus bus;
    ASSERT_TRUE(bus.isRunning());
    auto store = platform::SecretStore::createDefault();
    EXPECT_FALSE(store->available());
    EXPECT_EQ(store->find(kService, "datafast").status, Status::Unavailable);
    EXPECT_EQ(store->store(kService, "datafast", "df"), Status::Unavailable);
    EXPECT_EQ(store->remove(kService, "datafast"), Status::Unavailable);
}

TEST(SecretStoreTest, NoSessionBusAtAllIsUnavailable)
{
    auto store = platform::SecretStore::createDefault();
    EXPECT_FALSE(store->available());
    EXPECT_EQ(store->find(kService, "datafast").status, Status::Unavailable);
}

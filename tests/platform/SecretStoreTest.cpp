#include "platform/QuitSaves.h"
#include "platform/SecretStore.h"
#include "platform/linux/SecretServiceTypes.h"
#include "support/DBusSession.h"
#include "support/GnomeKeyring.h"
#include "support/TestEnvironment.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>
#include <atomic>
#include <optional>
#include <thread>

using Status = platform::SecretStore::Status;
using testing::orvinta::DBusSession;
using testing::orvinta::GnomeKeyring;

namespace {

const QString kService = "com.orvinta.keys";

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

// Runs libsecret's command-line tool against the private bus; its output, or nothing on failure.
std::optional<QByteArray> secretTool(const QStringList& arguments, const QByteArray& input = {})
{
    QProcess tool;
    tool.start("secret-tool", arguments);
    if (!tool.waitForStarted(5000))
        return std::nullopt;
    tool.write(input);
    tool.closeWriteChannel();
    if (!tool.waitForFinished(10000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return std::nullopt;
    return tool.readAllStandardOutput().trimmed();
}

// How many items, locked or not, carry this service and account, whatever their other attributes.
int itemCount(QDBusConnection& probe, const QString& account)
{
    using Attributes = QMap<QString, QString>;
    using Paths = QList<QDBusObjectPath>;
    qDBusRegisterMetaType<Attributes>();
    QDBusMessage search = QDBusMessage::createMethodCall("org.freedesktop.secrets", "/org/freedesktop/secrets",
        "org.freedesktop.Secret.Service", "SearchItems");
    search << QVariant::fromValue(Attributes { { "service", kService }, { "account", account } });
    const QDBusMessage reply = probe.call(search);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2)
        return -1;
    return int(qdbus_cast<Paths>(reply.arguments().at(0)).size() + qdbus_cast<Paths>(reply.arguments().at(1)).size());
}


// Everything that crosses a bus, as dbus-monitor's raw stream of messages.
class BusMonitor {
public:
    explicit BusMonitor(const QString& address)
        : m_path(testing::orvinta::homeDir() + "/bus-traffic.bin")
    {
        m_monitor.setStandardOutputFile(m_path);
        m_monitor.start("dbus-monitor", { "--address", address, "--binary" });
        // It records its own arrival first, so output means it is watching.
        m_running = m_monitor.waitForStarted(5000)
            && testing::orvinta::waitUntil([&] { return QFileInfo(m_path).size() > 0; }, 10000);
    }
    ~BusMonitor()
    {
        m_monitor.terminate();
        m_monitor.waitForFinished(3000);
    }
    bool isRunning() const { return m_running; }

    // What it recorded up to now: a marker call is sent through probe and waited for.
    QByteArray traffic(QDBusConnection& probe)
    {
        const QString marker = "end-of-traffic-marker";
        QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
            "org.freedesktop.DBus", "NameHasOwner");
        call << marker;
        probe.call(call);
        QByteArray recorded;
        testing::orvinta::waitUntil([&] {
            QFile file(m_path);
            recorded = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            return recorded.contains(marker.toUtf8());
        }, 10000);
        return recorded;
    }

private:
    QString m_path;
    QProcess m_monitor;
    bool m_running = false;
};

// A secrets service with one unlocked item, which either refuses the encrypted session, as a
// service that knows only plain sessions does, or answers it with publicValue.
class OneItemSecretService : public QDBusVirtualObject {
public:
    OneItemSecretService() { platform::secretservice::registerTypes(); }

    bool refuseEncryption = true;
    QByteArray publicValue;
    QStringList algorithms; // as asked for, in order

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        QDBusConnection bus(connection);
        const QString member = message.member();
        const QDBusObjectPath session("/org/freedesktop/secrets/session/s1");
        if (member == "SearchItems") {
            using Paths = QList<QDBusObjectPath>;
            return bus.send(message.createReply({ QVariant::fromValue(Paths { QDBusObjectPath(kItem) }),
                QVariant::fromValue(Paths {}) }));
        }
        if (member == "OpenSession") {
            const QString algorithm = message.arguments().value(0).toString();
            algorithms << algorithm;
            if (algorithm == "plain")
                return bus.send(message.createReply(
                    { QVariant::fromValue(QDBusVariant(QString())), QVariant::fromValue(session) }));
            if (refuseEncryption)
                return bus.send(message.createErrorReply(QDBusError::NotSupported, "Algorithm not supported"));
            return bus.send(message.createReply(
                { QVariant::fromValue(QDBusVariant(publicValue)), QVariant::fromValue(session) }));
        }
        if (member == "GetSecret" && message.path() == kItem) {
            const platform::secretservice::Secret secret { session, {}, "plain-value", "text/plain" };
            return bus.send(message.createReply({ QVariant::fromValue(secret) }));
        }
        if (member == "Close")
            return bus.send(message.createReply());
        return false;
    }
    QString introspect(const QString&) const override { return {}; }

private:
    static constexpr const char* kItem = "/org/freedesktop/secrets/collection/login/1";
};

} // namespace

// A real keyring on a private session bus for each test.
class SecretStoreKeyringTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus.isRunning());
        keyring.emplace(bus);
        ASSERT_TRUE(keyring->isRunning());
    }

    DBusSession bus;
    std::optional<GnomeKeyring> keyring;
};

TEST_F(SecretStoreKeyringTest, StoresReadsReplacesAndDeletesInARealKeyring)
{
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

TEST_F(SecretStoreKeyringTest, SharesItemsWithLibsecretWrittenOnes)
{
    QDBusConnection probe = bus.connection("item-probe");
    auto store = platform::SecretStore::createDefault();

    // The attributes libsecret gave the keys the program stored through it.
    const auto attributes = [](const QString& account) {
        return QStringList { "service", kService, "account", account, "xdg:schema", "com.orvinta.Keychain" };
    };
    ASSERT_TRUE(secretTool(QStringList { "store", "--label=x" } + attributes("k"), "from-libsecret"));
    const auto found = store->find(kService, "k");
    EXPECT_EQ(found.status, Status::Ok);
    EXPECT_EQ(found.data, "from-libsecret");

    // Replacing it leaves one item, which libsecret finds with the new value.
    ASSERT_EQ(store->store(kService, "k", "replaced"), Status::Ok);
    EXPECT_EQ(itemCount(probe, "k"), 1);
    EXPECT_EQ(secretTool(QStringList { "lookup" } + attributes("k")), "replaced");

    // So is a new item.
    ASSERT_EQ(store->store(kService, "new", "stored-here"), Status::Ok);
    EXPECT_EQ(secretTool(QStringList { "lookup" } + attributes("new")), "stored-here");

    ASSERT_EQ(store->remove(kService, "k"), Status::Ok);
    EXPECT_EQ(itemCount(probe, "k"), 0);
}

TEST_F(SecretStoreKeyringTest, WorksFromAWorkerThread)
{
    auto store = platform::SecretStore::createDefault();

    Status stored = Status::Failed;
    platform::SecretStore::Lookup found;
    Status removed = Status::Failed;
    std::thread worker([&] {
        stored = store->store(kService, "worker", "from-a-worker");
        found = store->find(kService, "worker");
        removed = store->remove(kService, "worker");
    });
    worker.join();
    EXPECT_EQ(stored, Status::Ok);
    EXPECT_EQ(found.status, Status::Ok);
    EXPECT_EQ(found.data, "from-a-worker");
    EXPECT_EQ(removed, Status::Ok);
}

TEST_F(SecretStoreKeyringTest, LockedKeyringWhoseUnlockPromptIsDismissedFails)
{
    auto store = platform::SecretStore::createDefault();
    ASSERT_EQ(store->store(kService, "k", "v"), Status::Ok);

    QDBusMessage lock = QDBusMessage::createMethodCall("org.freedesktop.secrets", "/org/freedesktop/secrets",
        "org.freedesktop.Secret.Service", "Lock");
    lock << QVariant::fromValue(QList<QDBusObjectPath> { QDBusObjectPath("/org/freedesktop/secrets/aliases/default") });
    ASSERT_EQ(bus.connection("locker").call(lock).type(), QDBusMessage::ReplyMessage);

    // The keyring prompts for its password; with no display to ask on, the prompt ends dismissed,
    // which is heard at once rather than waited out.
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_EQ(store->find(kService, "k").status, Status::Failed);
    Status stored = Status::Ok;
    std::thread worker([&] { stored = store->store(kService, "k", "w"); });
    worker.join();
    EXPECT_EQ(stored, Status::Failed);
    EXPECT_LT(elapsed.elapsed(), 20000);
}

// A key the user typed just before quitting is on its way to the keyring: quitting waits for it,
// while a lookup asked for from then on fails at once. A write that would need the user to unlock
// the keyring cannot be made at quit; it is named rather than dropped without a word.
TEST_F(SecretStoreKeyringTest, AKeyOnItsWayAtQuitReachesTheKeyringOrIsNamed)
{
    auto store = platform::SecretStore::createDefault();
    ASSERT_EQ(store->store(kService, "locked", "before"), Status::Ok);
    QObject context;
    std::optional<Status> stored;
    store->storeLater(kService, "typed", "typed-just-before", &context, [&](Status status) { stored = status; });
    platform::QuitSaves::begin();
    std::optional<Status> found;
    store->findLater(kService, "typed", &context, [&](const platform::SecretStore::Lookup& lookup) { found = lookup.status; });

    testing::internal::CaptureStderr();
    EXPECT_TRUE(platform::QuitSaves::finish());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(secretTool({ "lookup", "service", kService, "account", "typed" }), "typed-just-before");
    ASSERT_TRUE(testing::orvinta::waitUntil([&] { return stored && found; }));
    EXPECT_EQ(*stored, Status::Ok);
    EXPECT_EQ(*found, Status::Failed);

    QDBusMessage lock = QDBusMessage::createMethodCall("org.freedesktop.secrets", "/org/freedesktop/secrets",
        "org.freedesktop.Secret.Service", "Lock");
    lock << QVariant::fromValue(QList<QDBusObjectPath> { QDBusObjectPath("/org/freedesktop/secrets/aliases/default") });
    ASSERT_EQ(bus.connection("locker").call(lock).type(), QDBusMessage::ReplyMessage);
    store->storeLater(kService, "locked", "after", &context, [](Status) {});
    testing::internal::CaptureStderr();
    // It comes back, naming the key, though the locked keyring never answers.
    EXPECT_FALSE(platform::QuitSaves::finish());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
        "Orvinta: the key “locked” for the keyring could not be saved before the program ended; it is lost\n");
}

TEST_F(SecretStoreKeyringTest, SecretsCrossTheBusEncryptedAndStayReadableByLibsecret)
{
    BusMonitor monitor(bus.address());
    ASSERT_TRUE(monitor.isRunning());
    QDBusConnection probe = bus.connection("marker");
    auto store = platform::SecretStore::createDefault();

    const QByteArray canary = "canary-4f1d9b-do-not-leak";
    ASSERT_EQ(store->store(kService, "watched", canary), Status::Ok);
    const auto found = store->find(kService, "watched");
    EXPECT_EQ(found.status, Status::Ok);
    EXPECT_EQ(found.data, canary);

    const QByteArray traffic = monitor.traffic(probe);
    // The monitor heard the conversation (the session it opened and the item it wrote) ...
    EXPECT_TRUE(traffic.contains("dh-ietf1024-sha256-aes128-cbc-pkcs7"));
    EXPECT_TRUE(traffic.contains("CreateItem"));
    EXPECT_TRUE(traffic.contains("GetSecret"));
    EXPECT_TRUE(traffic.contains("watched"));
    // ... but never the secret, neither on its way in nor on its way out.
    EXPECT_FALSE(traffic.contains(canary));
    EXPECT_FALSE(traffic.contains("canary-4f1d9b"));

    EXPECT_EQ(secretTool({ "lookup", "service", kService, "account", "watched" }), canary);
}

// Only a service's refusal of the encrypted session leads to a plain one; a service that answers
// with a value outside the group gets no secret asked of it at all.
TEST(SecretStoreTest, FallsBackToAPlainSessionOnlyWhenTheServiceRefusesEncryption)
{
    struct Row {
        const char* name;
        bool refuseEncryption;
        QByteArray publicValue;
        Status status;
        QByteArray data;
        QStringList algorithms;
    };
    const QString encrypted = "dh-ietf1024-sha256-aes128-cbc-pkcs7";
    const Row rows[] = {
        { "refuses", true, {}, Status::Ok, "plain-value", { encrypted, "plain" } },
        { "answers with one", false, QByteArray(1, '\x01'), Status::Failed, {}, { encrypted } },
        { "answers with nothing", false, QByteArray(), Status::Failed, {}, { encrypted } },
    };
    DBusSession bus;
    ASSERT_TRUE(bus.isRunning());
    QDBusConnection service = bus.connection("fake-secrets");
    OneItemSecretService secrets;
    ASSERT_TRUE(service.registerVirtualObject("/org/freedesktop/secrets", &secrets, QDBusConnection::SubPath));
    ASSERT_TRUE(service.registerService("org.freedesktop.secrets"));
    auto store = platform::SecretStore::createDefault();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        secrets.refuseEncryption = row.refuseEncryption;
        secrets.publicValue = row.publicValue;
        secrets.algorithms.clear();

        // The client blocks on its calls, so it runs on a worker while this thread serves them.
        platform::SecretStore::Lookup found;
        std::atomic<bool> done = false;
        std::thread client([&] {
            found = store->find(kService, "k");
            done = true;
        });
        testing::orvinta::waitUntil([&] { return done.load(); }, 30000);
        client.join();
        EXPECT_EQ(found.status, row.status);
        EXPECT_EQ(found.data, row.data);
        EXPECT_EQ(secrets.algorithms, row.algorithms);
    }
    service.unregisterObject("/org/freedesktop/secrets", QDBusConnection::UnregisterTree);
}

// Sending files through KDE Connect's daemon, here a fake one on a private session bus.
#include "platform/NearbyShare.h"
#include "support/DBusSession.h"
#include "support/SilentDBusService.h"
#include "support/TestEnvironment.h"

#include <QDBusConnection>
#include <QMutex>
#include <QThread>
#include <gmock/gmock.h>

using testing::orvinta::DBusSession;

namespace {

// The devices nearby reports, or nothing when it has not answered within the time limit.
std::optional<QList<platform::NearbyDevice>> devicesOf(platform::NearbyShare& nearby)
{
    QObject context;
    std::optional<QList<platform::NearbyDevice>> devices;
    nearby.reachableDevices(&context, [&](const QList<platform::NearbyDevice>& found) { devices = found; });
    testing::orvinta::waitUntil([&] { return devices.has_value(); }, 30000);
    return devices;
}

// Whether nearby reports the file as taken, or nothing when it has not answered in time.
std::optional<bool> sendTo(platform::NearbyShare& nearby, const QString& device, const QUrl& file)
{
    QObject context;
    std::optional<bool> sent;
    nearby.send(device, file, &context, [&](bool taken) { sent = taken; });
    testing::orvinta::waitUntil([&] { return sent.has_value(); }, 30000);
    return sent;
}

// The daemon's device list and one device's name and share plugin.
class FakeDaemon : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.kdeconnect.daemon")
public:
    QStringList reachable;
public slots:
    QStringList devices(bool onlyReachable, bool onlyPaired) { return onlyReachable && onlyPaired ? reachable : QStringList(); }
};

class FakeDevice : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.kdeconnect.device")
    Q_PROPERTY(QString name READ name)
public:
    explicit FakeDevice(QString name)
        : m_name(std::move(name))
    {
    }
    QString name() const { return m_name; }

private:
    QString m_name;
};

class FakeSharePlugin : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.kdeconnect.device.share")
public:
    QStringList shared() const
    {
        QMutexLocker lock(&m_mutex);
        return m_shared;
    }
public slots:
    void shareUrl(const QString& url)
    {
        QMutexLocker lock(&m_mutex);
        m_shared << url;
    }

private:
    mutable QMutex m_mutex;
    QStringList m_shared;
};

// The fake lives on its own thread, as a real daemon is a process of its own.
class KdeConnectShareTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus.isRunning());
        thread.start();
        for (QObject* o : std::initializer_list<QObject*> { &daemon, &phone, &share })
            o->moveToThread(&thread);
    }
    void TearDown() override
    {
        thread.quit();
        thread.wait();
    }

    void startDaemon(const QStringList& reachable)
    {
        daemon.reachable = reachable;
        QDBusConnection c = bus.connection("kdeconnect");
        const auto flags = QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties;
        ASSERT_TRUE(c.registerObject("/modules/kdeconnect", &daemon, flags));
        ASSERT_TRUE(c.registerObject("/modules/kdeconnect/devices/a1b2c3", &phone, flags));
        ASSERT_TRUE(c.registerObject("/modules/kdeconnect/devices/a1b2c3/share", &share, flags));
        ASSERT_TRUE(c.registerService("org.kde.kdeconnect"));
    }

    DBusSession bus;
    QThread thread;
    FakeDaemon daemon;
    FakeDevice phone { "Pixel" };
    FakeSharePlugin share;
};

TEST_F(KdeConnectShareTest, NoDaemonMeansNoDevice)
{
    auto nearby = platform::NearbyShare::createDefault();
    EXPECT_EQ(devicesOf(*nearby), QList<platform::NearbyDevice>());
    EXPECT_EQ(sendTo(*nearby, "a1b2c3", QUrl::fromLocalFile("/tmp/a b.txt")), false);
}

TEST_F(KdeConnectShareTest, SendsEachFileToThePairedDevice)
{
    // An id that cannot name a D-Bus object is left out rather than called.
    startDaemon({ "a1b2c3", "../x" });
    auto nearby = platform::NearbyShare::createDefault();
    EXPECT_EQ(devicesOf(*nearby), (QList<platform::NearbyDevice> { { "a1b2c3", "Pixel" } }));
    EXPECT_EQ(sendTo(*nearby, "a1b2c3", QUrl::fromLocalFile("/tmp/a b.txt")), true);
    EXPECT_EQ(share.shared(), QStringList { "file:///tmp/a%20b.txt" });
    EXPECT_EQ(sendTo(*nearby, "unknown", QUrl::fromLocalFile("/tmp/c")), false);
    EXPECT_EQ(sendTo(*nearby, "../x", QUrl::fromLocalFile("/tmp/c")), false);
}

// A daemon that takes the calls and never answers: asking returns at once, and the answer, when
// the daemon has been given up on, is no device and a file not taken.
TEST_F(KdeConnectShareTest, ADaemonThatNeverAnswersHoldsNothingUp)
{
    testing::orvinta::SilentDBusService silent(bus.connection("silent"), "org.kde.kdeconnect");
    ASSERT_TRUE(silent.isRegistered());
    auto nearby = platform::NearbyShare::createDefault();
    QObject context;
    std::optional<QList<platform::NearbyDevice>> devices;
    nearby->reachableDevices(&context, [&](const QList<platform::NearbyDevice>& found) { devices = found; });
    std::optional<bool> sent;
    nearby->send("a1b2c3", QUrl::fromLocalFile("/tmp/a"), &context, [&](bool taken) { sent = taken; });
    EXPECT_FALSE(devices.has_value());
    EXPECT_FALSE(sent.has_value());
    ASSERT_TRUE(testing::orvinta::waitUntil([&] { return devices && sent; }, 30000));
    EXPECT_TRUE(devices->isEmpty());
    EXPECT_FALSE(*sent);
    EXPECT_EQ(silent.calls(), 2);
}

} // namespace

#include "KdeConnectShareTest.moc"

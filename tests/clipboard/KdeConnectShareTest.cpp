// Sending files through KDE Connect's daemon, here a fake one on a private session bus.
#include "platform/NearbyShare.h"
#include "support/DBusSession.h"

#include <QDBusConnection>
#include <QMutex>
#include <QThread>
#include <gmock/gmock.h>

using testing::orvinta::DBusSession;

namespace {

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

// The fake lives on its own thread: the calls under test block the main thread until answered.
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
    EXPECT_TRUE(nearby->reachableDevices().isEmpty());
    EXPECT_FALSE(nearby->send("a1b2c3", QUrl::fromLocalFile("/tmp/a b.txt")));
}

TEST_F(KdeConnectShareTest, SendsEachFileToThePairedDevice)
{
    // An id that cannot name a D-Bus object is left out rather than called.
    startDaemon({ "a1b2c3", "../x" });
    auto nearby = platform::NearbyShare::createDefault();
    EXPECT_EQ(nearby->reachableDevices(), (QList<platform::NearbyDevice> { { "a1b2c3", "Pixel" } }));
    EXPECT_TRUE(nearby->send("a1b2c3", QUrl::fromLocalFile("/tmp/a b.txt")));
    EXPECT_EQ(share.shared(), QStringList { "file:///tmp/a%20b.txt" });
    EXPECT_FALSE(nearby->send("unknown", QUrl::fromLocalFile("/tmp/c")));
    EXPECT_FALSE(nearby->send("../x", QUrl::fromLocalFile("/tmp/c")));
}

} // namespace

#include "KdeConnectShareTest.moc"

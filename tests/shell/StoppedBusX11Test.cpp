// The real program on a session bus that stops answering (its daemon stopped with SIGSTOP), before
// the launch and once the program runs: the first frame still comes, and a quit still ends at
// once, where every wait on the bus would last its 25 s.
#include "RunningProgram.h"
#include "platform/SingleInstance.h"
#include "support/DBusSession.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {

using testing::orvinta::waitUntil;

// Well below the 25 s a call waits for an answer that never comes, with room for a busy machine.
constexpr int kFirstFrameMs = 12000;
constexpr int kQuitMs = 5000;

// A desktop that takes tray items over the bus, as KDE's does: Qt's tray then asks the bus for
// it, and waits for the answers, on the program's main thread.
class TrayWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
public:
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const { return m_items; }

public slots:
    void RegisterStatusNotifierItem(const QString& item) { m_items << item; }
    void RegisterStatusNotifierHost(const QString&) { }

private:
    QStringList m_items;
};

bool quitsAtOnce(QProcess& program)
{
    program.terminate();
    return waitUntil([&] { return program.state() == QProcess::NotRunning; }, kQuitMs)
        && program.exitStatus() == QProcess::NormalExit;
}

TEST(StoppedBusX11Test, NeitherTheFirstFrameNorTheQuitWaitsOnIt)
{
    struct Case {
        const char* name;
        bool stoppedBeforeLaunch;
    };
    const Case cases[] = { { "stopped before the launch", true }, { "stopped once it runs", false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::orvinta::DBusSession bus;
        ASSERT_TRUE(bus.isRunning());
        ASSERT_TRUE(testing::orvinta::storeSettings("{\"onboarding_done\": true}\n"));
        TrayWatcher tray;
        QDBusConnection desktop = bus.connection("desktop");
        ASSERT_TRUE(desktop.registerObject("/StatusNotifierWatcher", &tray, QDBusConnection::ExportAllContents));
        ASSERT_TRUE(desktop.registerService("org.kde.StatusNotifierWatcher"));
        if (c.stoppedBeforeLaunch) {
            ASSERT_TRUE(bus.stop());
        }

        QElapsedTimer launched;
        launched.start();
        testing::orvinta::RunningProgram program({});
        ASSERT_TRUE(program.showedFirstFrame());
        EXPECT_LT(launched.elapsed(), kFirstFrameMs);

        if (!c.stoppedBeforeLaunch) {
            // Everything the start asks of the bus has been asked: the name is the program's, and
            // its tray item has been handed to the desktop.
            QDBusConnection check = bus.connection("check");
            ASSERT_TRUE(waitUntil(
                [&] { return check.interface()->isServiceRegistered(platform::SingleInstance::serviceName).value(); }));
            ASSERT_TRUE(waitUntil([&] { return !tray.items().isEmpty(); }, 10000));
            ASSERT_TRUE(bus.stop());
        }
        EXPECT_TRUE(quitsAtOnce(program.process()));
        bus.goOn();
    }
}

} // namespace

#include "StoppedBusX11Test.moc"

#include "support/GnomeKeyring.h"

#include "support/TestEnvironment.h"

#include <QDBusConnectionInterface>

namespace testing::orvinta {

GnomeKeyring::GnomeKeyring(DBusSession& bus)
{
    m_daemon.start("gnome-keyring-daemon", { "--foreground", "--unlock", "--components=secrets" });
    if (!m_daemon.waitForStarted(5000))
        return;
    m_daemon.write("orvinta-test-password");
    m_daemon.closeWriteChannel();
    QDBusConnection probe = bus.connection("keyring-probe");
    m_running = waitUntil(
        [&] { return probe.interface()->isServiceRegistered("org.freedesktop.secrets").value(); }, 10000);
}

GnomeKeyring::~GnomeKeyring()
{
    m_daemon.terminate();
    m_daemon.waitForFinished(3000);
}

} // namespace testing::orvinta

#include "support/DBusSession.h"

#include <csignal>
#include <utility>

namespace testing::orvinta {

DBusSession::DBusSession()
{
    m_previousAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    m_daemon.start("dbus-daemon", { "--session", "--nofork", "--nopidfile", "--print-address=1" });
    if (!m_daemon.waitForStarted(5000))
        return;
    while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(5000)) { }
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    if (!m_address.isEmpty())
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
}

DBusSession::~DBusSession()
{
    goOn();
    for (const QString& name : m_connections)
        QDBusConnection::disconnectFromBus(name);
    m_daemon.terminate();
    m_daemon.waitForFinished(3000);
    if (m_previousAddress.isEmpty())
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    else
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_previousAddress);
}

bool DBusSession::stop()
{
    m_stopped = m_daemon.processId() > 0 && ::kill(pid_t(m_daemon.processId()), SIGSTOP) == 0;
    return m_stopped;
}

bool DBusSession::goOn()
{
    if (!std::exchange(m_stopped, false))
        return false;
    return ::kill(pid_t(m_daemon.processId()), SIGCONT) == 0;
}

QDBusConnection DBusSession::connection(const QString& name)
{
    m_connections << name;
    return QDBusConnection::connectToBus(m_address, name);
}

} // namespace testing::orvinta

#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>

namespace testing::orvinta {

// A private dbus-daemon for one test. While it runs, DBUS_SESSION_BUS_ADDRESS points at it, so
// code that uses the session bus talks to it; fake peers connect with connection(). Qt keeps its
// session-bus connection for the process's life, so use one session per test process (CTest runs
// each test in its own process).
class DBusSession {
public:
    DBusSession();
    ~DBusSession();
    DBusSession(const DBusSession&) = delete;
    DBusSession& operator=(const DBusSession&) = delete;

    bool isRunning() const { return !m_address.isEmpty(); }
    QString address() const { return m_address; }
    // The daemon's process, for a test that stops it (SIGSTOP) as a bus that hangs.
    qint64 processId() const { return m_daemon.processId(); }
    // A fresh connection to the private bus under a name of the caller's choosing.
    QDBusConnection connection(const QString& name);
    // Stops the bus (SIGSTOP): it keeps its connections and answers nothing until it goes on.
    bool stop();
    bool goOn();

private:
    QProcess m_daemon;
    QString m_address;
    QByteArray m_previousAddress;
    QStringList m_connections;
    bool m_stopped = false;
};

} // namespace testing::orvinta

/*
 * Starts a daemon that lives in a temporary directory and counts as running once its socket takes
 * a connection. The constructor blocks until then, and each step that fails leaves m_running
 * false. The destructor ends the daemon before the members, the directory among them, go.
 */
#include "support/PulseServer.h"

#include "support/TestEnvironment.h"

#include <QFileInfo>
#include <QLocalSocket>

namespace testing::orvinta {

PulseServer::PulseServer()
{
    if (!m_dir.isValid())
        return;
    const QString socket = m_dir.path() + "/native";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", m_dir.path());
    env.insert("HOME", m_dir.path());
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    m_daemon.setProcessEnvironment(env);
    m_daemon.setStandardOutputFile(QProcess::nullDevice());
    m_daemon.setStandardErrorFile(QProcess::nullDevice());
    m_daemon.start("pulseaudio",
        { "--daemonize=no", "-n", "--use-pid-file=no", "--exit-idle-time=-1", "--disallow-exit",
            "--disable-shm=yes", "--load=module-null-sink sink_name=orvinta_null",
            "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket });
    if (!m_daemon.waitForStarted(5000))
        return;
    m_running = waitUntil(
        [&] {
            // An exit also ends the wait, so a daemon that fails at once does not cost the full 8
            // seconds; the state check after waitUntil tells that case from a connection.
            if (m_daemon.state() != QProcess::Running)
                return true;
            QLocalSocket probe;
            probe.connectToServer(socket);
            return probe.waitForConnected(100);
        },
        8000)
        && m_daemon.state() == QProcess::Running;
}

PulseServer::~PulseServer()
{
    if (m_daemon.state() != QProcess::NotRunning) {
        // Asks first, and kills only if the daemon is still there after 3 seconds.
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(3000)) {
            m_daemon.kill();
            m_daemon.waitForFinished(1000);
        }
    }
}

QByteArray PulseServer::address() const
{
    return "unix:" + QFile::encodeName(m_dir.path() + "/native");
}

} // namespace testing::orvinta

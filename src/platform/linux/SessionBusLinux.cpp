// The session bus, joined only when it answers a knock (see platform/Bus.h).
#include "platform/Bus.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform::Bus {

namespace {

// The address libdbus would use: the variable, else the usual socket in the runtime folder.
QString sessionAddress()
{
    const QString set = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (!set.isEmpty())
        return set;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus")))
        return QStringLiteral("unix:path=") + runtime + QStringLiteral("/bus");
    return {};
}

// Opens the authentication (the first thing a client says) and waits for any answer. A bus that
// has stopped takes the connection into its backlog and never says a word.
bool answersKnock(const QByteArray& path, int timeoutMs)
{
    sockaddr_un address {};
    if (path.size() >= qsizetype(sizeof address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    std::copy(path.begin(), path.end(), address.sun_path);
    const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + path.size() + (path.startsWith('\0') ? 0 : 1));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool answered = false;
    const QByteArray hello = QByteArray(1, '\0') + "AUTH EXTERNAL " + QByteArray::number(::getuid()).toHex() + "\r\n";
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0
        && ::send(fd, hello.constData(), size_t(hello.size()), MSG_NOSIGNAL) == hello.size()) {
        const QDeadlineTimer deadline(timeoutMs);
        pollfd readable { fd, POLLIN, 0 };
        int ready;
        while ((ready = ::poll(&readable, 1, int(deadline.remainingTime()))) < 0 && errno == EINTR) { }
        char reply[64];
        answered = ready == 1 && ::recv(fd, reply, sizeof reply, 0) > 0;
    }
    ::close(fd);
    return answered;
}

} // namespace

QDBusConnection session()
{
    static const QDBusConnection bus = [] {
        const QString address = sessionAddress();
        const std::optional<QByteArray> path = socketPath(address);
        // Another transport cannot be knocked on here; Qt connects to it as it would.
        if (address.isEmpty() || !path || answersKnock(*path, kKnockTimeoutMs))
            return QDBusConnection::sessionBus();
        qWarning("Orvinta: the session bus did not answer within %d ms; going on without it", kKnockTimeoutMs);
        // Qt's connection is made once, to an address that fails at once, and kept: every later
        // user of the session bus in this run, Qt's own included, gets it without waiting. The
        // variable is put back for the programs this one starts.
        const QByteArray set = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/orvinta/no-session-bus");
        QDBusConnection none = QDBusConnection::sessionBus();
        if (set.isEmpty())
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        else
            qputenv("DBUS_SESSION_BUS_ADDRESS", set);
        return none;
    }();
    return bus;
}

} // namespace platform::Bus

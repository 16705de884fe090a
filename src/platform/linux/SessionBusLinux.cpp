// The session and system buses, joined only when they answer a knock (see platform/Bus.h).
#include "platform/Bus.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <algorithm>
#include <array>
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

// The address libdbus would use: the variable, else the system's usual socket.
QString systemAddress()
{
    const QString set = qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS");
    return set.isEmpty() ? QStringLiteral("unix:path=/var/run/dbus/system_bus_socket") : set;
}

// Opens the authentication (the first thing a client says) on the socket at path; the socket,
// or -1 when nothing listens there.
int knock(const QByteArray& path)
{
    sockaddr_un address {};
    if (path.size() >= qsizetype(sizeof address.sun_path))
        return -1;
    address.sun_family = AF_UNIX;
    std::copy(path.begin(), path.end(), address.sun_path);
    const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + path.size() + (path.startsWith('\0') ? 0 : 1));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const QByteArray hello = QByteArray(1, '\0') + "AUTH EXTERNAL " + QByteArray::number(::getuid()).toHex() + "\r\n";
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0
        && ::send(fd, hello.constData(), size_t(hello.size()), MSG_NOSIGNAL) == hello.size())
        return fd;
    ::close(fd);
    return -1;
}

// Nothing to knock on (another transport, or no socket listening): Qt finds that out at once too.
enum class Knock { answered, silent, none };

// Knocks on both buses at once and waits for any answer from each within one deadline: a bus
// that has stopped takes the connection into its backlog and never says a word.
std::array<Knock, 2> knockOnBoth(const std::array<QString, 2>& addresses)
{
    std::array<Knock, 2> result { Knock::none, Knock::none };
    std::array<pollfd, 2> sockets {};
    for (size_t i = 0; i < addresses.size(); ++i) {
        const std::optional<QByteArray> path = socketPath(addresses[i]);
        sockets[i] = { -1, POLLIN, 0 };
        if (addresses[i].isEmpty() || !path)
            continue;
        sockets[i].fd = knock(*path);
        if (sockets[i].fd >= 0)
            result[i] = Knock::silent;
    }
    const QDeadlineTimer deadline(kKnockTimeoutMs);
    while (std::any_of(sockets.begin(), sockets.end(), [](const pollfd& s) { return s.fd >= 0; })) {
        const int ready = ::poll(sockets.data(), nfds_t(sockets.size()), int(deadline.remainingTime()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        for (size_t i = 0; i < sockets.size(); ++i) {
            if (sockets[i].fd < 0 || sockets[i].revents == 0)
                continue;
            char reply[64];
            if (::recv(sockets[i].fd, reply, sizeof reply, 0) > 0)
                result[i] = Knock::answered;
            ::close(sockets[i].fd);
            sockets[i].fd = -1;
        }
    }
    for (const pollfd& s : sockets)
        if (s.fd >= 0)
            ::close(s.fd);
    return result;
}

// Knocks on both buses and joins the session bus, once, whichever bus is asked for first (at
// start, the session bus). libdbus reads the address of every bus when the first is joined and
// keeps them for the run: so while that happens, the variable of a bus that did not answer names
// an address that fails at once, and every connection to that bus in this run, Qt's own included,
// fails at once instead of waiting. The variables are put back for the programs this one starts.
void knockAndJoin()
{
    static const bool done = [] {
        const std::array<const char*, 2> variables { "DBUS_SESSION_BUS_ADDRESS", "DBUS_SYSTEM_BUS_ADDRESS" };
        const std::array<const char*, 2> names { "session", "system" };
        const std::array<Knock, 2> knocks = knockOnBoth({ sessionAddress(), systemAddress() });
        std::array<std::optional<QByteArray>, 2> set;
        for (size_t i = 0; i < knocks.size(); ++i) {
            if (knocks[i] != Knock::silent)
                continue;
            qWarning("Orvinta: the %s bus did not answer within %d ms; going on without it", names[i], kKnockTimeoutMs);
            set[i] = qEnvironmentVariableIsSet(variables[i]) ? std::optional(qgetenv(variables[i])) : std::nullopt;
            qputenv(variables[i], "unix:path=/nonexistent/orvinta/no-bus");
        }
        QDBusConnection::sessionBus();
        for (size_t i = 0; i < knocks.size(); ++i) {
            if (knocks[i] != Knock::silent)
                continue;
            if (set[i])
                qputenv(variables[i], *set[i]);
            else
                qunsetenv(variables[i]);
        }
        return true;
    }();
    (void)done;
}

} // namespace

QDBusConnection session()
{
    knockAndJoin();
    return QDBusConnection::sessionBus();
}

QDBusConnection system()
{
    knockAndJoin();
    return QDBusConnection::systemBus();
}

} // namespace platform::Bus

/*
 * Checks whether a local port is listening by starting a non-blocking TCP connect and watching the
 * socket. The host is first parsed as a numeric address and turned away unless it is loopback, so
 * no name is looked up. A heap-allocated object then holds the socket until the connect settles or
 * the time runs out, reports once and deletes itself. Results known at once are queued, so the
 * callback does not run inside the call that asked.
 */
#include "platform/linux/LoopbackProbe.h"

#include <QMetaObject>
#include <QSocketNotifier>
#include <QTimer>
#include <arpa/inet.h>
#include <cerrno>
#include <optional>
#include <utility>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

struct Address {
    sockaddr_storage storage {};
    socklen_t length = 0;
};

std::optional<Address> loopbackAddress(const QString& host, quint16 port)
{
    const QByteArray text = host.toLatin1();
    Address a;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&a.storage);
    if (::inet_pton(AF_INET, text.constData(), &v4->sin_addr) == 1) {
        if ((ntohl(v4->sin_addr.s_addr) >> 24) != 127)
            return std::nullopt;
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        a.length = sizeof(sockaddr_in);
        return a;
    }
    // A URL writes an IPv6 host in brackets.
    const QByteArray bare = text.startsWith('[') && text.endsWith(']') ? text.mid(1, text.size() - 2) : text;
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&a.storage);
    if (::inet_pton(AF_INET6, bare.constData(), &v6->sin6_addr) == 1) {
        if (!IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr))
            return std::nullopt;
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        a.length = sizeof(sockaddr_in6);
        return a;
    }
    return std::nullopt;
}

// Owns the socket while the connection is pending; answering deletes it and closes the socket.
class Probe : public QObject {
public:
    Probe(int fd, int timeoutMs, QObject* context, std::function<void(bool)> done)
        : QObject(context)
        , m_fd(fd)
        , m_done(std::move(done))
        , m_writable(fd, QSocketNotifier::Write, this)
    {
        // The socket turns writable when the connect settles, whether it worked or not; SO_ERROR
        // tells which, 0 meaning connected.
        connect(&m_writable, &QSocketNotifier::activated, this, [this] {
            int error = 0;
            socklen_t size = sizeof error;
            answer(::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0);
        });
        QTimer::singleShot(timeoutMs, this, [this] { answer(false); });
    }
    // When context is destroyed first, it takes this child with it: the socket closes and done is
    // not called.
    ~Probe() override { ::close(m_fd); }

    void answer(bool listening)
    {
        if (!m_done)
            return;
        m_writable.setEnabled(false);
        // Emptying m_done makes a later call return early, as when the timeout comes before the
        // deferred deletion. Deletion is deferred because this can run inside the notifier's own
        // signal.
        const auto done = std::exchange(m_done, nullptr);
        deleteLater();
        done(listening);
    }

private:
    int m_fd;
    std::function<void(bool)> m_done;
    QSocketNotifier m_writable;
};

} // namespace

bool isLoopbackLiteral(const QString& host)
{
    return loopbackAddress(host, 0).has_value();
}

void probeLoopbackPort(const QString& host, quint16 port, int timeoutMs, QObject* context,
    std::function<void(bool listening)> done)
{
    const auto address = loopbackAddress(host, port);
    const int fd = address ? ::socket(address->storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0) : -1;
    if (fd < 0) {
        auto refuse = [done = std::move(done)] { done(false); };
        if (context)
            QTimer::singleShot(0, context, std::move(refuse));
        else
            QTimer::singleShot(0, std::move(refuse));
        return;
    }
    const int result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address->storage), address->length);
    // errno is read right after connect, before another call can change it.
    const bool pending = result != 0 && errno == EINPROGRESS;
    auto* probe = new Probe(fd, timeoutMs, context, std::move(done));
    // Even an answer known at once comes back through the event loop, as a pending one does.
    if (!pending) {
        const bool listening = result == 0;
        QMetaObject::invokeMethod(probe, [probe, listening] { probe->answer(listening); }, Qt::QueuedConnection);
    }
}

} // namespace platform

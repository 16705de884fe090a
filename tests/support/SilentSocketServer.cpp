/*
 * Listens on a socket file in the test home and accepts clients on a thread of its own, so
 * connecting works while the test's thread is blocked. If setup fails, m_listener stays -1 and no
 * thread starts.
 */
#include "support/SilentSocketServer.h"

#include "support/TestEnvironment.h"

#include <QFile>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace testing::orvinta {

namespace {

std::atomic<int> g_serial { 0 };

} // namespace

SilentSocketServer::SilentSocketServer()
    : m_path(homeDir() + QString("/silent-%1.sock").arg(++g_serial))
{
    const QByteArray native = QFile::encodeName(m_path);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // The path must leave room for the terminating zero, which the zeroed struct supplies.
    if (size_t(native.size()) >= sizeof(address.sun_path))
        return;
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listener < 0)
        return;
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(m_listener, 16) != 0) {
        ::close(m_listener);
        m_listener = -1;
        return;
    }
    m_acceptor = std::thread([this] {
        while (!m_stopping) {
            pollfd waiting { m_listener, POLLIN, 0 };
            // Wakes at least every 50 ms to look at m_stopping, so the destructor's join is short.
            if (::poll(&waiting, 1, 50) <= 0)
                continue;
            const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            // Held open, never read from nor written to.
            m_clients.push_back(client);
            ++m_connections;
        }
    });
}

SilentSocketServer::~SilentSocketServer()
{
    m_stopping = true;
    if (m_acceptor.joinable())
        m_acceptor.join();
    // m_clients has no lock: the acceptor alone touches it until the join, and only then is it
    // read here.
    for (const int client : m_clients)
        ::close(client);
    if (m_listener >= 0)
        ::close(m_listener);
    QFile::remove(m_path);
}

} // namespace testing::orvinta

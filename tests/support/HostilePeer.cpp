#include "support/HostilePeer.h"

#include <QHostAddress>
#include <QMetaObject>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <utility>

namespace testing::orvinta {

namespace {

constexpr int kLineBytes = 60 * 1024;
// What the flood keeps queued for a reader that does not keep up: the peer's own memory stays
// bounded while the reader's socket is always full.
constexpr qint64 kQueuedBytes = 1024 * 1024;
constexpr int kTrickleMs = 250;

// One line of a chat answer streamed by a model server, its text 60 KB long: what a streaming
// reader takes as progress, and any other reader as a body that never ends.
QByteArray floodLine()
{
    const QByteArray head = R"({"message":{"role":"assistant","content":")";
    const QByteArray tail = "\"},\"done\":false}\n";
    return head + QByteArray(kLineBytes - head.size() - tail.size(), 'a') + tail;
}

// Valid JSON of no service's shape: names services look for, with types none of them takes,
// numbers at the edge of a double, and nothing that is required where it is expected.
const QByteArray kWrongShape = R"({"data":[null,1e308,-1e308,""],"models":"none","results":{"0":[]},)"
                               R"("rates":[],"current":"hot","quoteResponse":7,"chart":{"result":-1},)"
                               R"("visitors":{"count":"many"},"items":1e308,"message":{"content":[]},"done":"no"})";

const QByteArray kEndlessHead = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n";

QByteArray whole(const QByteArray& body)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size())
        + "\r\nConnection: close\r\n\r\n" + body;
}

} // namespace

// Lives on the peer's thread: every socket and timer it makes belongs to that thread.
class HostilePeerWorker : public QObject {
public:
    HostilePeerWorker(HostilePeer& peer, HostilePeer::Manner manner, QList<HostilePeer::Exception> exceptions)
        : m_peer(peer)
        , m_manner(manner)
        , m_exceptions(std::move(exceptions))
        , m_server(new QTcpServer(this))
        , m_line(floodLine())
    {
    }

    quint16 listen()
    {
        QObject::connect(m_server, &QTcpServer::newConnection, this, [this] { onConnection(); });
        return m_server->listen(QHostAddress::LocalHost, 0) ? m_server->serverPort() : 0;
    }

private:
    void onConnection()
    {
        while (QTcpSocket* socket = m_server->nextPendingConnection()) {
            socket->setParent(this);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { onReadable(socket); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    // Takes the request line and headers; a body, and any later bytes, are read and dropped.
    void onReadable(QTcpSocket* socket)
    {
        if (socket->property("answered").toBool()) {
            socket->readAll();
            return;
        }
        const QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
        if (!buffer.contains("\r\n\r\n")) {
            socket->setProperty("buffer", buffer);
            return;
        }
        socket->setProperty("buffer", QByteArray());
        socket->setProperty("answered", true);
        const QByteArray target = buffer.left(buffer.indexOf("\r\n")).split(' ').value(1);
        const QByteArray path = target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?'));
        m_peer.record(path);
        for (const HostilePeer::Exception& e : m_exceptions) {
            if (e.path == path) {
                socket->write(whole(e.body));
                socket->disconnectFromHost();
                return;
            }
        }
        answer(socket);
    }

    void answer(QTcpSocket* socket)
    {
        switch (m_manner) {
        case HostilePeer::Manner::Silent:
            return;
        case HostilePeer::Manner::WrongShape:
            socket->write(whole(kWrongShape));
            socket->disconnectFromHost();
            return;
        case HostilePeer::Manner::Trickle: {
            socket->write(kEndlessHead + "{");
            auto* timer = new QTimer(socket);
            QObject::connect(timer, &QTimer::timeout, socket, [socket] { socket->write(" "); });
            timer->start(kTrickleMs);
            return;
        }
        case HostilePeer::Manner::Flood: {
            socket->write(kEndlessHead);
            // A line every millisecond at least, and as many more as the reader takes, until the
            // reader hangs up (a write then fails and queues nothing).
            const auto topUp = [this, socket] {
                while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < kQueuedBytes)
                    if (socket->write(m_line) < 0)
                        return;
            };
            auto* timer = new QTimer(socket);
            timer->setTimerType(Qt::PreciseTimer);
            QObject::connect(timer, &QTimer::timeout, socket, topUp);
            QObject::connect(socket, &QTcpSocket::bytesWritten, socket, topUp);
            timer->start(1);
            return;
        }
        }
    }

    HostilePeer& m_peer;
    const HostilePeer::Manner m_manner;
    const QList<HostilePeer::Exception> m_exceptions;
    QTcpServer* m_server;
    const QByteArray m_line;
};

HostilePeer::HostilePeer(Manner manner, QList<Exception> exceptions)
{
    auto* worker = new HostilePeerWorker(*this, manner, std::move(exceptions));
    worker->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, worker, &QObject::deleteLater);
    m_thread.start();
    QMetaObject::invokeMethod(worker, [this, worker] { m_port = worker->listen(); }, Qt::BlockingQueuedConnection);
}

HostilePeer::~HostilePeer()
{
    m_thread.quit();
    m_thread.wait();
}

QUrl HostilePeer::origin() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
}

QList<QByteArray> HostilePeer::paths() const
{
    std::lock_guard lock(m_mutex);
    return m_paths;
}

void HostilePeer::record(const QByteArray& path)
{
    std::lock_guard lock(m_mutex);
    m_paths << path;
}

} // namespace testing::orvinta

/*
 * Answers HTTP requests on the loopback address with canned replies, computed replies or scripted
 * streams, chosen by the request's path. Bytes gather per socket until a request is whole; it is
 * then recorded, announced by requestReceived(), and answered by timers, so delays never block the
 * event loop. A path set up for a stream goes to stream(), which counts a client that leaves early
 * as an abort. LoopbackHttpServerThread runs such a server on a thread of its own and reaches it
 * through blocking calls.
 */
#include "support/LoopbackHttpServer.h"

#include <QPointer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

namespace testing::orvinta {

namespace {

QByteArray reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

} // namespace

LoopbackHttpServer::LoopbackHttpServer(QObject* parent)
    : QObject(parent)
{
    // Port 0 lets the system pick a free port, which hostAndPort() then reports.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackHttpServer::onConnection);
}

void LoopbackHttpServer::respond(const QByteArray& path, std::function<Reply(const Request&)> responder)
{
    // A path lives in one of the three tables only: each setter clears the other two, so the
    // latest call wins.
    m_streams.remove(path);
    m_routes.remove(path);
    m_responders.insert(path, std::move(responder));
}

void LoopbackHttpServer::route(const QByteArray& path, const Reply& reply)
{
    m_responders.remove(path);
    m_streams.remove(path);
    m_routes.insert(path, reply);
}

void LoopbackHttpServer::route(const QByteArray& path, const Stream& stream)
{
    m_routes.remove(path);
    m_responders.remove(path);
    m_streams.insert(path, stream);
}

QUrl LoopbackHttpServer::url(const QString& pathAndQuery) const
{
    return QUrl("http://" + hostAndPort() + pathAndQuery);
}

QString LoopbackHttpServer::hostAndPort() const
{
    return QString("127.0.0.1:%1").arg(port());
}

void LoopbackHttpServer::onConnection()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { handle(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

// Runs on each arrival of bytes and starts over from the whole buffer, so a request may come in
// any number of parts.
void LoopbackHttpServer::handle(QTcpSocket* socket)
{
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    socket->setProperty("buffer", buffer);
    const int headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    Request request;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.target = first.value(1);
    const int q = request.target.indexOf('?');
    request.path = q < 0 ? request.target : request.target.left(q);
    request.query = q < 0 ? QByteArray() : request.target.mid(q + 1);
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    // A missing or unreadable length counts as 0. With the blank line's start at byte 35 and a
    // length of 5, the request is whole at 35 + 4 + 5 = 44 bytes.
    const int length = request.headers.value("content-length", "0").toInt();
    if (buffer.size() < headerEnd + 4 + length)
        return;
    request.body = buffer.mid(headerEnd + 4, length);
    socket->setProperty("buffer", QByteArray());
    // Recorded before the signal, so a directly connected slot already finds the request in the
    // list.
    m_requests << request;
    emit requestReceived();

    if (m_streams.contains(request.path)) {
        stream(socket, m_streams.value(request.path));
        return;
    }

    const auto responder = m_responders.constFind(request.path);
    const Reply reply = responder != m_responders.constEnd()
        ? (*responder)(request)
        : m_routes.value(request.path, Reply { 404, "not found", "text/plain", 0, {} });
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " " + reason(reply.status) + "\r\n";
    out += "Content-Type: " + reply.contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    for (const auto& [name, value] : reply.headers)
        out += name + ": " + value + "\r\n";
    out += "Connection: close\r\n\r\n" + reply.body;
    // The client may hang up during the delay and the socket be deleted; the guard is then null
    // and nothing is written.
    QPointer<QTcpSocket> guard(socket);
    QTimer::singleShot(reply.delayMs, this, [this, guard, out, reset = reply.reset] {
        if (!guard)
            return;
        // A reset drops the connection without a byte of the reply, and does not count as
        // answered.
        if (reset) {
            guard->abort();
            return;
        }
        guard->write(out);
        guard->disconnectFromHost();
        ++m_answered;
    });
}

void LoopbackHttpServer::stream(QTcpSocket* socket, const Stream& stream)
{
    // Closed by the client before the answer ended: an abort.
    auto complete = std::make_shared<bool>(false);
    connect(socket, &QTcpSocket::disconnected, this, [this, complete] {
        if (!*complete)
            ++m_aborts;
    });
    if (stream.silent)
        return;
    const bool chunked = !stream.unframed;
    // Three ways to mark the body's end: chunks, a stated length (sent as given, whatever the
    // pieces add up to), or the closing of the connection.
    socket->write("HTTP/1.1 " + QByteArray::number(stream.status) + " " + reason(stream.status)
        + "\r\nContent-Type: application/x-ndjson\r\n"
        + (chunked                       ? QByteArray("Transfer-Encoding: chunked\r\n\r\n")
                : stream.statedLength >= 0 ? "Content-Length: " + QByteArray::number(stream.statedLength) + "\r\n\r\n"
                                           : QByteArray("Connection: close\r\n\r\n")));
    QPointer<QTcpSocket> guard(socket);
    const auto frame = [chunked](const QByteArray& bytes) {
        return chunked ? QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n" : bytes;
    };
    int at = 0;
    // Precise timers keep the pieces in order: past two seconds Qt's coarse ones may swap them.
    for (const auto& [delay, bytes] : stream.pieces) {
        // Delays add up: pieces with 100 and 50 ms go out at 100 and 150 ms.
        at += delay;
        QTimer::singleShot(at, Qt::PreciseTimer, this, [guard, bytes, frame] {
            // An empty piece is only a pause: framed as a chunk it would read "0", which ends the
            // body.
            if (guard && !bytes.isEmpty())
                guard->write(frame(bytes));
        });
    }
    if (!stream.endless.isEmpty()) {
        QTimer::singleShot(at, Qt::PreciseTimer, this, [this, guard, piece = stream.endless, chunked] {
            if (guard)
                keepSending(guard, piece, chunked);
        });
        return;
    }
    if (stream.holdOpen)
        return;
    // The flag is set before the disconnect, which may emit disconnected at once and would
    // otherwise count as an abort.
    QTimer::singleShot(at, Qt::PreciseTimer, this, [guard, complete, chunked] {
        if (!guard)
            return;
        *complete = true;
        if (chunked)
            guard->write("0\r\n\r\n");
        guard->disconnectFromHost();
    });
}

// The piece must not be empty: unframed, it would never raise bytesToWrite() and the loop would
// not end.
void LoopbackHttpServer::keepSending(QTcpSocket* socket, const QByteArray& piece, bool chunked)
{
    const QByteArray framed = chunked ? QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n" : piece;
    // Topped up whenever the connection has taken most of what was written: as fast as the
    // client reads, with no more than a little waiting here.
    constexpr qint64 kQueued = 256 * 1024;
    auto topUp = [socket, framed] {
        while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < kQueued)
            socket->write(framed);
    };
    connect(socket, &QTcpSocket::bytesWritten, this, topUp);
    // The first fill starts the cycle, since bytesWritten comes only after a write. Chunks of 64
    // KB stop after the fourth, at 262180 bytes queued.
    topUp();
}

LoopbackHttpServerThread::LoopbackHttpServerThread(const std::function<void(LoopbackHttpServer&)>& setUp)
    : m_thread(new QThread)
    , m_anchor(new QObject)
{
    // The anchor gives invokeMethod an object on the new thread, so the server is built there and
    // its sockets and timers belong to it. Blocking keeps setUp valid and the address filled in
    // before the constructor returns.
    m_anchor->moveToThread(m_thread);
    m_thread->start();
    QMetaObject::invokeMethod(
        m_anchor,
        [&] {
            m_server = new LoopbackHttpServer;
            setUp(*m_server);
            m_hostAndPort = m_server->hostAndPort();
        },
        Qt::BlockingQueuedConnection);
}

LoopbackHttpServerThread::~LoopbackHttpServerThread()
{
    // The server is deleted on its own thread while the event loop still runs; only then may the
    // thread stop. Calling this from that thread would deadlock.
    QMetaObject::invokeMethod(m_anchor, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_anchor;
    delete m_thread;
}

QUrl LoopbackHttpServerThread::url(const QString& pathAndQuery) const
{
    return QUrl("http://" + m_hostAndPort + pathAndQuery);
}

int LoopbackHttpServerThread::aborts() const
{
    int count = 0;
    // Read on the server's thread, where the count changes, so no lock is needed.
    QMetaObject::invokeMethod(m_anchor, [&] { count = m_server->aborts(); }, Qt::BlockingQueuedConnection);
    return count;
}

} // namespace testing::orvinta

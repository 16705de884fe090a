#include "XRoundTripCounter.h"

#include <QFile>
#include <QLocalSocket>
#include <QRegularExpression>
#include <algorithm>
#include <unistd.h>

namespace {

constexpr int kFirstNumber = 200;
constexpr int kLastNumber = 260;

quint32 readNumber(const QByteArray& bytes, int at, int size, bool bigEndian)
{
    quint32 value = 0;
    for (int i = 0; i < size; ++i) {
        const quint32 byte = quint8(bytes[at + (bigEndian ? i : size - 1 - i)]);
        value = (value << 8) | byte;
    }
    return value;
}

} // namespace

// One program's connection: its socket and the one to the real server, and where the server's
// stream of setup, replies, events and errors has got to.
struct XRoundTripCounter::Link {
    QLocalSocket* client = nullptr;
    QLocalSocket* server = nullptr;
    QByteArray pending;
    bool setupDone = false;
    // The program's stream of setup and requests, as far as it has been read.
    QByteArray sent;
    bool setupSent = false;
    bool bigEndian = false;
    bool byteOrderKnown = false;
    bool sentSinceReply = false;
};

XRoundTripCounter::XRoundTripCounter()
{
    const QRegularExpressionMatch display
        = QRegularExpression(QStringLiteral("^:(\\d+)")).match(qEnvironmentVariable("DISPLAY"));
    if (!display.hasMatch())
        return;
    m_realSocket = QStringLiteral("/tmp/.X11-unix/X") + display.captured(1);
    // A free display number, claimed as X servers claim theirs, so no server starts on it.
    for (int n = kFirstNumber; n <= kLastNumber; ++n) {
        const QString lock = QStringLiteral("/tmp/.X%1-lock").arg(n);
        QFile file(lock);
        if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) || !file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            continue;
        file.write(QByteArray::number(qint64(::getpid())).rightJustified(10, ' ') + "\n");
        file.close();
        m_server.setSocketOptions(QLocalServer::WorldAccessOption);
        if (!m_server.listen(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))) {
            QFile::remove(lock);
            continue;
        }
        m_number = n;
        m_lockFile = lock;
        break;
    }
    connect(&m_server, &QLocalServer::newConnection, this, &XRoundTripCounter::accept);
}

XRoundTripCounter::~XRoundTripCounter()
{
    for (Link* link : std::as_const(m_links)) {
        link->client->disconnect(this);
        link->server->disconnect(this);
        delete link->client;
        delete link->server;
        delete link;
    }
    m_server.close();
    if (!m_lockFile.isEmpty())
        QFile::remove(m_lockFile);
}

void XRoundTripCounter::accept()
{
    while (QLocalSocket* client = m_server.nextPendingConnection()) {
        auto* link = new Link;
        link->client = client;
        link->server = new QLocalSocket;
        m_links << link;
        connect(client, &QLocalSocket::readyRead, this, [this, link] { fromClient(*link); });
        connect(link->server, &QLocalSocket::readyRead, this, [this, link] { fromServer(*link); });
        connect(client, &QLocalSocket::disconnected, link->server, &QLocalSocket::disconnectFromServer);
        connect(link->server, &QLocalSocket::disconnected, client, &QLocalSocket::disconnectFromServer);
        link->server->connectToServer(m_realSocket);
        link->server->waitForConnected(5000);
        // What the program sent before the server side was up.
        if (client->bytesAvailable() > 0)
            emit client->readyRead();
    }
}

void XRoundTripCounter::fromClient(Link& link)
{
    const QByteArray bytes = link.client->readAll();
    if (!link.byteOrderKnown && !bytes.isEmpty()) {
        link.byteOrderKnown = true;
        link.bigEndian = bytes[0] == 'B';
    }
    link.sentSinceReply = true;
    link.server->write(bytes);
    link.sent += bytes;
    qsizetype at = 0;
    while (true) {
        const qsizetype left = link.sent.size() - at;
        if (!link.setupSent) {
            if (left < 12)
                break;
            const auto padded = [](qsizetype n) { return (n + 3) / 4 * 4; };
            const qsizetype size = 12 + padded(readNumber(link.sent, int(at) + 6, 2, link.bigEndian))
                + padded(readNumber(link.sent, int(at) + 8, 2, link.bigEndian));
            if (left < size)
                break;
            at += size;
            link.setupSent = true;
            continue;
        }
        if (left < 4)
            break;
        // The length in 4-byte units; 0 announces a longer one after it (BIG-REQUESTS).
        qsizetype units = readNumber(link.sent, int(at) + 2, 2, link.bigEndian);
        if (units == 0) {
            if (left < 8)
                break;
            units = readNumber(link.sent, int(at) + 4, 4, link.bigEndian);
        }
        const qsizetype size = 4 * std::max<qsizetype>(units, 1);
        if (left < size)
            break;
        ++m_requests;
        at += size;
    }
    link.sent.remove(0, at);
}

void XRoundTripCounter::fromServer(Link& link)
{
    const QByteArray bytes = link.server->readAll();
    link.client->write(bytes);
    link.pending += bytes;
    qsizetype at = 0;
    while (true) {
        const qsizetype left = link.pending.size() - at;
        if (!link.setupDone) {
            if (left < 8)
                break;
            const qsizetype size = 8 + 4 * qsizetype(readNumber(link.pending, int(at) + 6, 2, link.bigEndian));
            if (left < size)
                break;
            at += size;
            link.setupDone = true;
            link.sentSinceReply = false;
            continue;
        }
        if (left < 32)
            break;
        const quint8 type = quint8(link.pending[at]);
        // Replies and generic events carry more than the 32 bytes every message has.
        const bool longer = type == 1 || (type & 0x7f) == 35;
        const qsizetype size = 32 + (longer ? 4 * qsizetype(readNumber(link.pending, int(at) + 4, 4, link.bigEndian)) : 0);
        if (left < size)
            break;
        m_replies += type == 1;
        if (type == 1 && link.sentSinceReply) {
            ++m_roundTrips;
            link.sentSinceReply = false;
        }
        at += size;
    }
    link.pending.remove(0, at);
}

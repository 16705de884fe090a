#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QUrl>
#include <functional>

namespace testing::orvinta {

// An HTTP/1.1 server on 127.0.0.1 standing in for a web service: canned replies per path,
// optional delays, any status code, and a log of every request as it arrived.
class LoopbackHttpServer : public QObject {
    Q_OBJECT
public:
    struct Reply {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        int delayMs = 0;
        QList<QPair<QByteArray, QByteArray>> headers;
        // Drops the connection after delayMs instead of answering: a transport failure.
        bool reset = false;
    };
    struct Request {
        QByteArray method;
        QByteArray target; // path and query exactly as sent
        QByteArray path;
        QByteArray query;  // raw, still percent-encoded
        QMap<QByteArray, QByteArray> headers; // names lower-cased
        QByteArray body;
    };

    // An answer sent in pieces (chunked), each after its delay from the one before.
    struct Stream {
        int status = 200;
        QList<QPair<int, QByteArray>> pieces;
        // Keeps the connection open after the last piece instead of ending the answer.
        bool holdOpen = false;
        // Sends nothing at all, not even the status line, and keeps the connection open.
        bool silent = false;
        // After the pieces, sends this again and again for as long as the client takes it, as
        // fast as the connection allows, and never ends the answer.
        QByteArray endless = {};
        // Sends the body as it is, without chunks, as an answer that ends when the connection
        // closes; with a statedLength of 0 or more, that is its Content-Length (true or not).
        bool unframed = false;
        qint64 statedLength = -1;
    };

    explicit LoopbackHttpServer(QObject* parent = nullptr);

    // The reply for a path (without query). Unrouted paths answer 404.
    void route(const QByteArray& path, const Reply& reply);
    void route(const QByteArray& path, const Stream& stream);
    // The reply for a path chosen per request (by its query, say); replaces a fixed route.
    void respond(const QByteArray& path, std::function<Reply(const Request&)> responder);
    quint16 port() const { return m_server.serverPort(); }
    QUrl url(const QString& pathAndQuery = "/") const;
    QString hostAndPort() const;
    const QList<Request>& requests() const { return m_requests; }
    // Connections the client closed before its answer was complete.
    int aborts() const { return m_aborts; }
    // Replies (Reply routes and responders) written out in full so far, in the order sent: a
    // test that makes answers arrive out of order waits for the late one with this.
    int answered() const { return m_answered; }

signals:
    void requestReceived();

private:
    void onConnection();
    void handle(class QTcpSocket* socket);
    void stream(class QTcpSocket* socket, const Stream& stream);
    void keepSending(class QTcpSocket* socket, const QByteArray& piece, bool chunked);

    QTcpServer m_server;
    QMap<QByteArray, Reply> m_routes;
    QMap<QByteArray, std::function<Reply(const Request&)>> m_responders;
    QMap<QByteArray, Stream> m_streams;
    int m_aborts = 0;
    int m_answered = 0;
    QList<Request> m_requests;
};

// A LoopbackHttpServer on a thread of its own, so that it keeps sending while the test's main
// thread is busy with what it receives, as a server elsewhere would.
class LoopbackHttpServerThread {
public:
    // setUp routes the server before it takes any request.
    explicit LoopbackHttpServerThread(const std::function<void(LoopbackHttpServer&)>& setUp);
    ~LoopbackHttpServerThread();
    LoopbackHttpServerThread(const LoopbackHttpServerThread&) = delete;
    LoopbackHttpServerThread& operator=(const LoopbackHttpServerThread&) = delete;

    QUrl url(const QString& pathAndQuery = "/") const;
    int aborts() const;

private:
    class QThread* m_thread;
    // Lives on the thread, so work can be handed to it there.
    QObject* m_anchor;
    LoopbackHttpServer* m_server = nullptr;
    QString m_hostAndPort;
};

} // namespace testing::orvinta

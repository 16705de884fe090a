#pragma once

#include <QByteArray>
#include <QList>
#include <QThread>
#include <QUrl>
#include <mutex>

namespace testing::orvinta {

// A web service on 127.0.0.1 that answers every request in one hostile manner, as a server that
// has hung, a link that crawls, a stream that never ends or an answer that is not what was asked.
// It runs on a thread of its own, so it keeps its pace whatever the test's own thread does.
class HostilePeer {
public:
    enum class Manner {
        // Takes the request and never says a word, keeping the connection open.
        Silent,
        // Sends the status and headers, then one byte of body every quarter second, for good.
        Trickle,
        // Sends 200 with no stated length, then a 60 KB line every millisecond, for good.
        Flood,
        // Answers 200 at once with a whole JSON body of a shape no service asks for.
        WrongShape,
    };

    // An answer the peer gives in its stead to one path: what the services ahead of it must hear
    // before they ask what the manner is meant for (the model list before a chat, say).
    struct Exception {
        QByteArray path;
        QByteArray body;
    };

    explicit HostilePeer(Manner manner, QList<Exception> exceptions = {});
    ~HostilePeer();
    HostilePeer(const HostilePeer&) = delete;
    HostilePeer& operator=(const HostilePeer&) = delete;

    bool isListening() const { return m_port != 0; }
    // http://127.0.0.1:port, an origin every loopback address setting takes.
    QUrl origin() const;
    // The paths asked for so far, in the order they came (repeats included).
    QList<QByteArray> paths() const;

private:
    friend class HostilePeerWorker;
    void record(const QByteArray& path);

    QThread m_thread;
    quint16 m_port = 0;
    mutable std::mutex m_mutex;
    QList<QByteArray> m_paths;
};

} // namespace testing::orvinta

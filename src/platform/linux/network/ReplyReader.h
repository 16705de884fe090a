#pragma once

#include "platform/Http.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QNetworkReply;

namespace platform::network {

// Reads one reply for Http on the main thread, a bounded piece per turn of the event loop, while
// Qt buffers at most kBufferBytes ahead of what was read and otherwise leaves the bytes in the
// socket: an answer that comes fast and never ends costs neither memory nor the main thread's
// time. Past its bounds (HttpRequest::maxBodyBytes, maxLineBytes) the request fails as too large
// and the connection is dropped. Lives as long as its reply, which it deletes when done.
class ReplyReader : public QObject {
public:
    static constexpr qint64 kPieceBytes = 64 * 1024;
    static constexpr qint64 kBufferBytes = 256 * 1024;

    ReplyReader(QNetworkReply* reply, HttpRequest request, QObject* context, Http::Completion done);

private:
    bool streamed() const;
    void checkDeclaredLength();
    void readLater();
    void readPiece();
    void take(const QByteArray& bytes);
    void hand(QList<QByteArray> lines);
    void stop(const QString& why, bool tooLarge);
    void complete();

    QNetworkReply* m_reply;
    HttpRequest m_request;
    bool m_watched;
    QPointer<QObject> m_context;
    Http::Completion m_done;
    QTimer m_deadline;
    qint64 m_received = 0;
    QByteArray m_body;
    // The start of a line whose line break has not come yet.
    QByteArray m_partialLine;
    QString m_failure;
    bool m_tooLarge = false;
    bool m_readQueued = false;
    bool m_completed = false;
};

} // namespace platform::network

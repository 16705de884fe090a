#include "platform/linux/network/ReplyReader.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <algorithm>

namespace platform::network {

namespace {

const QString kTooLarge = QStringLiteral("The answer is too large.");
const QString kLineTooLong = QStringLiteral("A line of the answer is too long.");
const QString kTimedOut = QStringLiteral("The request timed out.");
const QString kCancelled = QStringLiteral("The request was cancelled.");

bool success(int status)
{
    return status >= 200 && status <= 299;
}

} // namespace

ReplyReader::ReplyReader(QNetworkReply* reply, HttpRequest request, QObject* context, Http::Completion done)
    : QObject(reply)
    , m_reply(reply)
    , m_request(std::move(request))
    , m_watched(context != nullptr)
    , m_context(context)
    , m_done(std::move(done))
{
    // Qt reads no more from the socket while this much waits unread in the reply.
    m_reply->setReadBufferSize(kBufferBytes);

    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] { stop(kTimedOut, false); });
    m_deadline.start(std::max(0, m_request.timeoutMs));
    if (context)
        connect(context, &QObject::destroyed, this, [this] { stop(kCancelled, false); });

    connect(m_reply, &QNetworkReply::metaDataChanged, this, &ReplyReader::checkDeclaredLength);
    connect(m_reply, &QNetworkReply::readyRead, this, &ReplyReader::readLater);
    connect(m_reply, &QNetworkReply::finished, this, [this] {
        // What arrived before the end is still read, a piece per turn, before the request completes.
        if (m_failure.isEmpty())
            readLater();
        else
            complete();
    });
}

bool ReplyReader::streamed() const
{
    return m_request.onLines && success(m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt());
}

void ReplyReader::checkDeclaredLength()
{
    bool known = false;
    const qint64 length = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    if (known && length > m_request.maxBodyBytes)
        stop(kTooLarge, true);
}

void ReplyReader::readLater()
{
    if (m_readQueued || m_completed)
        return;
    m_readQueued = true;
    // Queued rather than read at once, so that the rest of the event loop gets its turn between
    // pieces however fast they come.
    QMetaObject::invokeMethod(this, &ReplyReader::readPiece, Qt::QueuedConnection);
}

void ReplyReader::readPiece()
{
    m_readQueued = false;
    if (m_completed)
        return;
    const QByteArray bytes = m_reply->read(kPieceBytes);
    if (!bytes.isEmpty())
        take(bytes);
    if (m_completed)
        return;
    if (m_reply->bytesAvailable() > 0)
        readLater();
    else if (m_reply->isFinished())
        complete();
}

void ReplyReader::take(const QByteArray& bytes)
{
    m_received += bytes.size();
    if (m_received > m_request.maxBodyBytes) {
        stop(kTooLarge, true);
        return;
    }
    if (!streamed()) {
        m_body += bytes;
        return;
    }
    // A streamed answer may take as long as it keeps coming.
    m_deadline.start(std::max(0, m_request.timeoutMs));
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype end; (end = bytes.indexOf('\n', start)) >= 0; start = end + 1) {
        QByteArray line = std::exchange(m_partialLine, {}) + bytes.mid(start, end - start);
        if (line.size() > m_request.maxLineBytes) {
            stop(kLineTooLong, true);
            return;
        }
        lines << std::move(line);
    }
    m_partialLine += bytes.mid(start);
    if (m_partialLine.size() > m_request.maxLineBytes) {
        stop(kLineTooLong, true);
        return;
    }
    hand(std::move(lines));
}

void ReplyReader::hand(QList<QByteArray> lines)
{
    if (!lines.isEmpty() && (!m_watched || m_context))
        m_request.onLines(lines);
}

void ReplyReader::stop(const QString& why, bool tooLarge)
{
    if (m_completed || !m_failure.isEmpty())
        return;
    m_failure = why;
    m_tooLarge = tooLarge;
    m_body.clear();
    m_partialLine.clear();
    // Drops the connection, so nothing more is read; the reply finishes here and then.
    m_reply->abort();
    complete();
}

void ReplyReader::complete()
{
    if (m_completed)
        return;
    m_completed = true;
    m_deadline.stop();
    m_reply->deleteLater();

    HttpResponse response;
    // Read the status before Qt's own error: a 404 is an answer, not a broken connection.
    bool hasStatus = false;
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(&hasStatus);
    response.status = hasStatus ? status : 0;
    if (!m_failure.isEmpty()) {
        response.error = m_failure;
        response.tooLarge = m_tooLarge;
    } else {
        if (streamed() && !m_partialLine.isEmpty())
            hand({ std::exchange(m_partialLine, {}) });
        response.body = std::move(m_body);
        response.headers = m_reply->rawHeaderPairs();
        if (response.status != 0 && !success(response.status))
            response.error = QStringLiteral("HTTP %1").arg(response.status);
        else if (m_reply->error() != QNetworkReply::NoError)
            response.error = m_reply->errorString();
        else if (response.status == 0)
            response.error = QStringLiteral("No answer.");
    }
    if (m_watched && !m_context)
        return;
    m_done(response);
}

} // namespace platform::network

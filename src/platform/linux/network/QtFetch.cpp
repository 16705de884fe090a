#include "platform/linux/network/NetworkModule.h"
#include "platform/linux/network/ReplyReader.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace platform::network {

std::optional<QByteArray> fetchWithQt(const QUrl& url, int timeoutMs, qint64 cap)
{
    // A manager of the calling thread's own: a worker or a helper process waits here, away from
    // the main thread's manager.
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(timeoutMs);
    // HTTP/1.1, where Qt stops reading the socket while the reply's buffer is full.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    QNetworkReply* reply = manager.get(request);
    // Qt reads no further ahead of this loop than it does of the main thread's requests.
    reply->setReadBufferSize(ReplyReader::kBufferBytes);

    QEventLoop loop;
    QByteArray data;
    bool failed = false;
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        bool known = false;
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && length > cap) {
            failed = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        data += reply->readAll();
        if (data.size() > cap) {
            failed = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The transfer time-out only watches for silence; this bounds the whole download.
    QTimer::singleShot(timeoutMs, &loop, [&] {
        failed = true;
        reply->abort();
    });
    if (!reply->isFinished())
        loop.exec();
    data += reply->readAll();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool ok = !failed && reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
    delete reply;
    if (!ok || data.isEmpty() || data.size() > cap)
        return std::nullopt;
    return data;
}

} // namespace platform::network

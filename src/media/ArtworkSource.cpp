#include "media/ArtworkSource.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace ArtworkSource {

namespace {

std::optional<QByteArray> readLocal(const QString& path, qint64 cap)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > cap)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray data = file.read(cap + 1);
    if (data.isEmpty() || data.size() > cap)
        return std::nullopt;
    return data;
}

std::optional<QByteArray> download(const QUrl& url, int timeoutMs, qint64 cap)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(timeoutMs);
    QNetworkReply* reply = manager.get(request);

    QEventLoop loop;
    QByteArray data;
    bool failed = false;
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

} // namespace

std::optional<QByteArray> fetch(const QString& address, int timeoutMs, qint64 cap)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme == "file")
        return url.isLocalFile() ? readLocal(url.toLocalFile(), cap) : std::nullopt;
    if ((scheme == "http" || scheme == "https") && !url.host().isEmpty())
        return download(url, timeoutMs, cap);
    return std::nullopt;
}

} // namespace ArtworkSource

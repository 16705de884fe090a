#include "platform/linux/network/NetworkModule.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

namespace platform::network {

namespace {

// One manager on the main thread; Qt does the socket work on its own threads, so nothing here
// blocks the main thread. Requests come in on the main thread (the loader brings them there).
class QtHttp : public Http {
public:
    void send(HttpRequest request, QObject* context, Completion done) override
    {
        start(std::move(request), context != nullptr, QPointer<QObject>(context), std::move(done));
    }

private:
    struct Transfer {
        QByteArray body;
        QString failure;
    };

    QNetworkAccessManager* manager()
    {
        if (!m_manager) {
            // Owned by the application so it goes before Qt does.
            m_manager = new QNetworkAccessManager(QCoreApplication::instance());
            m_manager->setAutoDeleteReplies(false);
        }
        return m_manager;
    }

    void start(HttpRequest request, bool watched, QPointer<QObject> guard, Completion done)
    {
        QNetworkRequest nr(request.url);
        for (const auto& [name, value] : request.headers)
            nr.setRawHeader(name, value);
        nr.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
            request.carriesSecret ? QNetworkRequest::SameOriginRedirectPolicy
                                  : QNetworkRequest::NoLessSafeRedirectPolicy);
        QNetworkReply* reply = request.body.isEmpty() && request.method == "GET"
            ? manager()->get(nr)
            : manager()->sendCustomRequest(nr, request.method, request.body);

        auto transfer = std::make_shared<Transfer>();
        const qint64 cap = request.maxBodyBytes;
        auto fail = [reply, transfer](const QString& why) {
            if (!transfer->failure.isEmpty())
                return;
            transfer->failure = why;
            transfer->body.clear();
            reply->abort();
        };

        auto* timer = new QTimer(reply);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, reply, [fail] { fail(QStringLiteral("The request timed out.")); });
        timer->start(std::max(0, request.timeoutMs));
        if (guard)
            QObject::connect(guard.data(), &QObject::destroyed, reply, [reply] { reply->abort(); });

        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, cap, fail] {
            bool ok = false;
            const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
            if (ok && length > cap)
                fail(QStringLiteral("The answer is too large."));
        });
        // Moves what has arrived into the body, or to onChunk for a streamed 2xx answer.
        auto streamed = std::make_shared<qint64>(0);
        auto take = [reply, transfer, cap, fail, timer, streamed, watched, guard, onChunk = request.onChunk,
                        timeoutMs = request.timeoutMs] {
            if (!transfer->failure.isEmpty())
                return;
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            const QByteArray bytes = reply->readAll();
            if (!onChunk || status < 200 || status > 299) {
                transfer->body += bytes;
                if (transfer->body.size() > cap)
                    fail(QStringLiteral("The answer is too large."));
                return;
            }
            *streamed += bytes.size();
            if (*streamed > cap) {
                fail(QStringLiteral("The answer is too large."));
                return;
            }
            timer->start(std::max(0, timeoutMs));
            if ((!watched || guard) && !bytes.isEmpty())
                onChunk(bytes);
        };
        QObject::connect(reply, &QNetworkReply::readyRead, reply, take);
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, transfer, take, watched, guard, done] {
            reply->deleteLater();
            HttpResponse response;
            // Read the status before Qt's own error: a 404 is an answer, not a broken connection.
            bool hasStatus = false;
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(&hasStatus);
            response.status = hasStatus ? status : 0;
            take();
            if (!transfer->failure.isEmpty()) {
                response.error = transfer->failure;
            } else {
                response.body = transfer->body;
                response.headers = reply->rawHeaderPairs();
                if (response.status != 0 && (response.status < 200 || response.status > 299))
                    response.error = QStringLiteral("HTTP %1").arg(response.status);
                else if (reply->error() != QNetworkReply::NoError)
                    response.error = reply->errorString();
                else if (response.status == 0)
                    response.error = QStringLiteral("No answer.");
            }
            if (watched && !guard)
                return;
            done(response);
        });
    }

    QPointer<QNetworkAccessManager> m_manager;
};

} // namespace

std::unique_ptr<Http> makeQtHttp()
{
    return std::make_unique<QtHttp>();
}

} // namespace platform::network

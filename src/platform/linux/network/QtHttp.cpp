#include "platform/linux/network/NetworkModule.h"
#include "platform/linux/network/ReplyReader.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace platform::network {

namespace {

// One manager on the main thread; Qt does the socket work on its own threads, so nothing here
// blocks the main thread. Requests come in on the main thread (the loader brings them there).
class QtHttp : public Http {
public:
    void send(HttpRequest request, QObject* context, Completion done) override
    {
        QNetworkRequest nr(request.url);
        for (const auto& [name, value] : request.headers)
            nr.setRawHeader(name, value);
        nr.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
            request.carriesSecret ? QNetworkRequest::SameOriginRedirectPolicy
                                  : QNetworkRequest::NoLessSafeRedirectPolicy);
        // HTTP/1.1 only: there Qt stops reading the socket while the reply's buffer is full,
        // which is what bounds an answer that comes faster than it is read.
        nr.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        QNetworkReply* reply = request.body.isEmpty() && request.method == "GET"
            ? manager()->get(nr)
            : manager()->sendCustomRequest(nr, request.method, request.body);
        new ReplyReader(reply, std::move(request), context, std::move(done));
    }

private:
    QNetworkAccessManager* manager()
    {
        if (!m_manager) {
            // Owned by the application so it goes before Qt does.
            m_manager = new QNetworkAccessManager(QCoreApplication::instance());
            m_manager->setAutoDeleteReplies(false);
        }
        return m_manager;
    }

    QPointer<QNetworkAccessManager> m_manager;
};

} // namespace

std::unique_ptr<Http> makeQtHttp()
{
    return std::make_unique<QtHttp>();
}

} // namespace platform::network

#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace platform {

struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // Whole-request deadline, from sending to the last byte of the answer.
    int timeoutMs = 30000;
    // Answers longer than this fail instead of filling memory.
    qint64 maxBodyBytes = 8 * 1024 * 1024;
    // A request carrying a key or token follows redirects only within its own origin, so the
    // secret never reaches another host.
    bool carriesSecret = false;
    // When set, a 2xx answer's bytes are handed over as they arrive, on the main thread, instead
    // of being collected into the response body, and timeoutMs counts from the last byte
    // received, so a long answer that keeps coming is never cut.
    std::function<void(const QByteArray& chunk)> onChunk;
};

struct HttpResponse {
    // The HTTP status, 0 when no answer arrived.
    int status = 0;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    // Empty for a 2xx answer; "HTTP <code>" for any other status; otherwise what went wrong on
    // the way (time-out, refused connection, oversized answer).
    QString error;

    bool ok() const { return error.isEmpty(); }
    QByteArray header(const QByteArray& name) const;
};

// Talks to web services. Requests may be sent from any thread; `done` runs exactly once, on the
// main thread, unless the context object given is gone by then. Destroying the context also
// aborts a request still running.
class Http {
public:
    using Completion = std::function<void(const HttpResponse&)>;

    virtual ~Http() = default;
    virtual void send(HttpRequest request, QObject* context, Completion done) = 0;

    static std::shared_ptr<Http> createDefault();

    // Downloads url with a GET on the calling thread, which waits in an event loop of its own:
    // for a worker or a helper process, never the main thread. Nothing unless a 2xx answer of at
    // most cap bytes arrives within timeoutMs; redirects never go from https to http.
    static std::optional<QByteArray> fetchBlocking(const QUrl& url, int timeoutMs, qint64 cap);

    // The base address of a web service, a whole origin (scheme://host[:port]): `builtIn`
    // ("https://host[:port]", or a bare "host[:port]" meaning https), replaced by `override` when
    // that is an origin on this machine (127.0.0.0/8, ::1, localhost). http is accepted only for
    // a loopback host. Anything else is refused with a line on standard error and the built-in
    // origin is kept, so a stray setting can never send a request, or its secret, elsewhere.
    static QUrl serviceBase(const QString& builtIn, const QUrl& override = {});
    static bool isLoopback(const QUrl& url);
};

} // namespace platform

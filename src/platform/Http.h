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
    // The most the answer may carry, in bytes: past it the request fails as too large. A declared
    // length over it fails at once; an undeclared one fails as soon as it passes, and reading from
    // the connection stops there. Qt buffers no more than a bounded piece ahead of what was read.
    qint64 maxBodyBytes = 1024 * 1024;
    // A request carrying a key or token follows redirects only within its own origin, so the
    // secret never reaches another host.
    bool carriesSecret = false;
    // When set, a 2xx answer is read as lines (newline-delimited records) and handed over as they
    // arrive instead of being collected into the response body: on the main thread, a bounded
    // piece of the answer at a time, with the lines that piece completed (without their line
    // breaks; the last line may end without one). A line longer than maxLineBytes fails the
    // request as too large, and timeoutMs counts from the last byte received, so a long answer
    // that keeps coming is never cut by it; maxBodyBytes still bounds the whole answer.
    std::function<void(const QList<QByteArray>& lines)> onLines;
    qint64 maxLineBytes = 64 * 1024;
};

struct HttpResponse {
    // The HTTP status, 0 when no answer arrived.
    int status = 0;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    // Empty for a 2xx answer; "HTTP <code>" for any other status; otherwise what went wrong on
    // the way (time-out, refused connection, oversized answer).
    QString error;
    // The answer (or one of its lines) passed its bound and was cut off.
    bool tooLarge = false;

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

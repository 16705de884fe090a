#include "platform/Http.h"
#include "platform/linux/LoopbackProbe.h"

#include <cstdio>
#include <optional>

namespace platform {

QByteArray HttpResponse::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool Http::isLoopback(const QUrl& url)
{
    if (!url.isValid() || (url.scheme() != "http" && url.scheme() != "https"))
        return false;
    const QString host = url.host();
    if (host.compare("localhost", Qt::CaseInsensitive) == 0)
        return true;
    return isLoopbackLiteral(host);
}

namespace {

// scheme://host[:port] and nothing else; http only towards this machine.
std::optional<QUrl> origin(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery()
        || url.hasFragment() || (!url.path().isEmpty() && url.path() != "/"))
        return std::nullopt;
    if (url.scheme() != "https" && !(url.scheme() == "http" && Http::isLoopback(url)))
        return std::nullopt;
    QUrl out;
    out.setScheme(url.scheme());
    out.setHost(url.host());
    out.setPort(url.port());
    return out;
}

void refuse(const QString& what, const QString& address)
{
    std::fprintf(stderr, "orvinta: ignoring %s service address \"%s\": not an https origin, or an origin on this machine\n",
        qPrintable(what), qPrintable(address));
}

} // namespace

QUrl Http::serviceBase(const QString& builtIn, const QUrl& override)
{
    const QString text = builtIn.contains("://") ? builtIn : "https://" + builtIn;
    std::optional<QUrl> base = origin(QUrl(text, QUrl::StrictMode));
    if (!base) {
        // A build-time host that is not a plain https origin still never goes out in clear.
        refuse("built-in", builtIn);
        QUrl secure;
        secure.setScheme("https");
        secure.setHost(QUrl(text).host());
        base = secure;
    }
    if (override.isEmpty())
        return *base;
    if (const auto local = origin(override); local && isLoopback(*local))
        return *local;
    refuse("configured", override.toString());
    return *base;
}

} // namespace platform

#include "platform/Http.h"

#include <QHostAddress>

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
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QUrl Http::serviceBase(const QString& host, const QUrl& override)
{
    if (isLoopback(override))
        return override;
    QUrl base;
    base.setScheme("https");
    base.setHost(host);
    return base;
}

} // namespace platform

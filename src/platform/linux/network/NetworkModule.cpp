// The entry points of "orvinta-network.so" (see NetworkModule.h).
#include "platform/linux/network/NetworkModule.h"

extern "C" {

Q_DECL_EXPORT platform::Http* orvinta_network_http()
{
    return platform::network::makeQtHttp().release();
}

Q_DECL_EXPORT bool orvinta_network_fetch(const QUrl& url, int timeoutMs, qint64 cap, QByteArray* out)
{
    std::optional<QByteArray> data = platform::network::fetchWithQt(url, timeoutMs, cap);
    if (!data)
        return false;
    *out = std::move(*data);
    return true;
}

} // extern "C"

#include "media/ArtworkSource.h"

#include "platform/Http.h"

#include <QFile>
#include <QFileInfo>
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
        return platform::Http::fetchBlocking(url, timeoutMs, cap);
    return std::nullopt;
}

} // namespace ArtworkSource

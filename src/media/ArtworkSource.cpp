#include "media/ArtworkSource.h"

#include "platform/Http.h"
#include "platform/RegularFile.h"

#include <QUrl>

namespace ArtworkSource {

namespace {

// One open of the file, which must then be a regular file within the cap: what a check by name
// and a later open would see may differ.
std::optional<QByteArray> readLocal(const QString& path, qint64 cap)
{
    auto file = platform::RegularFile::readBounded(path, cap);
    if (!file.isRead() || file.bytes.isEmpty())
        return std::nullopt;
    return std::move(file.bytes);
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

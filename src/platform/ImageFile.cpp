#include "platform/ImageFile.h"

#include "platform/HeifImage.h"
#include "platform/RegularFile.h"

#include <QBuffer>
#include <QImageReader>
#include <algorithm>
#include <limits>

namespace platform::ImageFile {

namespace {

QSize capped(const QSize& size, int maxSide)
{
    if (maxSide <= 0 || std::max(size.width(), size.height()) <= maxSide)
        return size;
    return size.scaled(maxSide, maxSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

// Qt's ceiling on a decoded picture, in bytes (the image converter raises it for a large photo).
// Compressed pictures are smaller than their pixels, so a file above it could never be shown.
qint64 decodeLimit()
{
    return qint64(QImageReader::allocationLimit()) * 1024 * 1024;
}

} // namespace

QImage read(const QString& path, int maxSide)
{
    const qint64 limit = decodeLimit();
    const RegularFile::Result file = RegularFile::readBounded(path, limit > 0 ? limit : std::numeric_limits<qint64>::max());
    if (!file.isRead())
        return {};
    QImage image;
    if (HeifImage::isHeif(file.bytes.left(64))) {
        // The same ceiling Qt's own readers keep (4 bytes a pixel).
        image = HeifImage::read(file.bytes, limit > 0 ? limit / 4 : std::numeric_limits<qint64>::max());
    } else {
        QBuffer buffer;
        buffer.setData(file.bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setAutoTransform(true);
        const QSize size = reader.size();
        // Turning does not change the longer side, so the cap applies before it.
        if (size.isValid() && capped(size, maxSide) != size)
            reader.setScaledSize(capped(size, maxSide));
        image = reader.read();
    }
    if (image.isNull())
        return {};
    const QSize target = capped(image.size(), maxSide);
    return target == image.size() ? image : image.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace platform::ImageFile

#include "platform/ImageFile.h"

#include "platform/HeifImage.h"

#include <QFile>
#include <QImageReader>

namespace platform::ImageFile {

namespace {

QSize capped(const QSize& size, int maxSide)
{
    if (maxSide <= 0 || std::max(size.width(), size.height()) <= maxSide)
        return size;
    return size.scaled(maxSide, maxSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

} // namespace

QImage read(const QString& path, int maxSide)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = file.peek(64);
    QImage image;
    if (HeifImage::isHeif(head)) {
        // The same ceiling Qt's own readers keep (4 bytes a pixel).
        image = HeifImage::read(path, qint64(QImageReader::allocationLimit()) * 1024 * 1024 / 4);
    } else {
        QImageReader reader(&file);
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

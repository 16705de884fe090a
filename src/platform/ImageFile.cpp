#include "platform/ImageFile.h"

#include "platform/HeifImage.h"
#include "platform/RegularFile.h"
#include "platform/SvgNesting.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageIOHandler>
#include <algorithm>
#include <functional>
#include <limits>

namespace platform::ImageFile {

namespace {

// The size a picture of size is brought to: never larger than it is.
using Target = std::function<QSize(const QSize& size)>;

Target capped(int maxSide)
{
    return [maxSide](const QSize& size) {
        if (maxSide <= 0 || std::max(size.width(), size.height()) <= maxSide)
            return size;
        return size.scaled(maxSide, maxSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    };
}

Target covering(const QSize& box)
{
    return [box](const QSize& size) {
        if (box.isEmpty() || size.width() <= box.width() || size.height() <= box.height())
            return size;
        return size.scaled(box, Qt::KeepAspectRatioByExpanding).expandedTo(QSize(1, 1));
    };
}

// Qt's ceiling on a decoded picture, in bytes (the image converter raises it for a large photo).
// Compressed pictures are smaller than their pixels, so a file above it could never be shown.
qint64 decodeLimit()
{
    return qint64(QImageReader::allocationLimit()) * 1024 * 1024;
}

enum class Outcome { Decoded, TooManyPixels, TooDeep, NotAPicture };

// drawnSide: a drawing (SVG) is drawn with its longer side at drawnSide, larger or smaller than
// its canvas; 0 treats it as any other picture.
QImage decodeBytes(const QByteArray& bytes, const Target& target, Outcome& outcome, int drawnSide = 0)
{
    outcome = Outcome::NotAPicture;
    QImage image;
    if (HeifImage::isHeif(bytes.left(64))) {
        // libheif reads the size from the header and decodes nothing above the bound, here also
        // Qt's own (4 bytes a pixel), as its readers keep it.
        const qint64 limit = decodeLimit();
        image = HeifImage::read(bytes, limit > 0 ? std::min(kMaxPixels, limit / 4) : kMaxPixels);
    } else {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setAutoTransform(true);
        // Qt's renderer builds, draws and frees a drawing by recursion through its nesting and
        // references: it is looked at before the renderer sees it.
        const bool drawing = reader.format().startsWith("svg");
        if (drawing && !SvgNesting::acceptable(bytes)) {
            outcome = Outcome::TooDeep;
            return {};
        }
        // The header's size, before any decoding: with a scaled size Qt's readers (PNG row by row)
        // pass over its own allocation limit, so this bound is the only one that always holds.
        const QSize size = reader.size();
        if (!size.isValid() || size.isEmpty())
            return {};
        // The picture is turned after scaling: the scaled size is taken on its own sides.
        const bool turns = reader.transformation() & QImageIOHandler::TransformationRotate90;
        const QSize upright = turns ? size.transposed() : size;
        const QSize wanted = drawing && drawnSide > 0
            ? upright.scaled(drawnSide, drawnSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1))
            : target(upright);
        // A drawing costs the pixels it is drawn at, whatever its canvas says.
        const QSize decoded = drawing ? wanted : size;
        if (qint64(decoded.width()) * decoded.height() > kMaxPixels) {
            outcome = Outcome::TooManyPixels;
            return {};
        }
        if (wanted != upright)
            reader.setScaledSize(turns ? wanted.transposed() : wanted);
        image = reader.read();
    }
    if (image.isNull())
        return {};
    outcome = Outcome::Decoded;
    const QSize wanted = target(image.size());
    return wanted == image.size() ? image : image.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage readFile(const QString& path, const Target& target, qint64 maxBytes = 0, int drawnSide = 0)
{
    const qint64 limit = maxBytes > 0 ? maxBytes : decodeLimit();
    const RegularFile::Result file = RegularFile::readBounded(path, limit > 0 ? limit : std::numeric_limits<qint64>::max());
    if (!file.isRead())
        return {};
    Outcome outcome;
    QImage image = decodeBytes(file.bytes, target, outcome, drawnSide);
    if (outcome == Outcome::TooManyPixels)
        RegularFile::nameSkipped(path, "too many pixels");
    else if (outcome == Outcome::TooDeep)
        RegularFile::nameSkipped(path, "nested too deep or drawn too often");
    return image;
}

} // namespace

QImage read(const QString& path, int maxSide)
{
    return readFile(path, capped(maxSide));
}

QImage decode(const QByteArray& bytes, int maxSide)
{
    Outcome outcome;
    return decodeBytes(bytes, capped(maxSide), outcome);
}

QSize size(const QByteArray& bytes)
{
    if (HeifImage::isHeif(bytes.left(64)))
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer).size();
}

QImage readCovering(const QString& path, const QSize& box)
{
    return readFile(path, covering(box));
}

QImage readIcon(const QString& path, int side, qint64 maxBytes)
{
    return readFile(path, capped(side), maxBytes, side);
}

} // namespace platform::ImageFile

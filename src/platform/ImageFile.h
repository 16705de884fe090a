#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QtGlobal>

// Reading pictures: the only place the program decodes one, from a file or from bytes it holds.
namespace platform::ImageFile {

// The most pixels a picture may have to be decoded at all, whatever size it is asked for: phone
// and camera photos of up to 256 megapixels. The size comes from the picture's header, read
// before any decoding, so a small file that claims a huge picture costs nothing.
constexpr qint64 kMaxPixels = qint64(256) << 20;

// The picture in the file, turned upright by its orientation tag and scaled down so that its
// longer side is at most maxSide (0 keeps its size); a large JPEG is decoded at the smaller size
// directly. Null when the file cannot be read, is no picture of a known size, or has more than
// kMaxPixels (named once on standard error). Only a regular file no larger than the largest
// picture Qt decodes is read, so a pipe or a device (which a user can name like a picture) never
// blocks it: the thread may be any but the main one.
QImage read(const QString& path, int maxSide = 0);

// The same for a picture's bytes (a download, a copy, a helper's output).
QImage decode(const QByteArray& bytes, int maxSide = 0);

// The size of the picture in bytes as its header gives it, without decoding; invalid when the
// bytes are no picture of a known size.
QSize size(const QByteArray& bytes);

// As read, but scaled down only as far as it still covers box, keeping its proportions (for a
// thumbnail cut to a frame); a smaller picture keeps its size.
QImage readCovering(const QString& path, const QSize& box);

// An icon of at most maxBytes at side pixels: a drawing (SVG) is drawn with its longer side at
// side, larger or smaller than its canvas; any other picture is read as by read(path, side).
// A drawing nested or referring past what Qt's renderer survives is refused, named once.
QImage readIcon(const QString& path, int side, qint64 maxBytes);

} // namespace platform::ImageFile

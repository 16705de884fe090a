#pragma once

#include <QImage>
#include <QString>

// Reading picture files as the shelf's thumbnails and the image converter need them.
namespace platform::ImageFile {

// The picture in the file, turned upright by its orientation tag and scaled down so that its
// longer side is at most maxSide (0 keeps its size); a large JPEG is decoded at the smaller size
// directly. Null when the file cannot be read or its picture is too large to decode.
QImage read(const QString& path, int maxSide = 0);

} // namespace platform::ImageFile

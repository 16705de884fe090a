#pragma once

#include <QImage>
#include <QString>

// Reading picture files as the shelf's thumbnails, the recent captures and the image converter
// need them.
namespace platform::ImageFile {

// The picture in the file, turned upright by its orientation tag and scaled down so that its
// longer side is at most maxSide (0 keeps its size); a large JPEG is decoded at the smaller size
// directly. Null when the file cannot be read or its picture is too large to decode. Only a
// regular file no larger than the largest picture Qt decodes is read, so a pipe or a device
// (which a user can name like a picture) never blocks it: the thread may be any but the main one.
QImage read(const QString& path, int maxSide = 0);

} // namespace platform::ImageFile

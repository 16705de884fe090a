#pragma once

#include <QImage>
#include <QString>

// Thumbnails of capture files; slow, meant for a worker thread. A file that is no regular file
// (a pipe or a device left in a capture's place) gives none and never blocks.
namespace CaptureThumbnails {

// A picture at most side pixels on its longer side, turned as its orientation says; null when
// the file is no readable picture.
QImage picture(const QString& path, int side = 240);
// A movie's first frame within 200 by 200, through ffmpeg; null when none can be had.
QImage movie(const QString& path);

} // namespace CaptureThumbnails

#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>

// HEIF pictures (HEIC photos) read and written through libheif, which is loaded on first use
// so the program does not map it, or its codecs, at start-up.
namespace platform::HeifImage {

// Whether the first bytes of a file mark it as a HEIF picture.
bool isHeif(const QByteArray& head);
// The primary picture of a file's bytes with its orientation applied; null when it cannot be
// read, libheif is missing or the picture has more than maxPixels pixels.
QImage read(const QByteArray& file, qint64 maxPixels);
// The picture encoded as HEIC at quality 1…100; none when libheif or its encoder is missing or
// encoding fails.
std::optional<QByteArray> encode(const QImage& image, int quality);

} // namespace platform::HeifImage

#pragma once

#include <QList>
#include <QString>
#include <optional>

// The formats the image converter writes, in picker order.
enum class ImageFormat { Jpeg, Png, Heic, Pdf, Tiff };

namespace ImageFormats {

const QList<ImageFormat>& allCases();
// "jpeg", "png", "heic", "pdf", "tiff": what the image tool is told.
QString toRaw(ImageFormat format);
// Exactly one of the raw values (case matters); none for any other text.
std::optional<ImageFormat> fromRaw(const QString& raw);
// "JPEG", "PNG", …
QString title(ImageFormat format);
// The output file's extension: "jpg" for JPEG, the raw value otherwise.
QString ext(ImageFormat format);
// JPEG and HEIC take a quality.
bool hasQuality(ImageFormat format);

} // namespace ImageFormats

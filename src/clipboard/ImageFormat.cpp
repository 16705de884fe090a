/*
 * Maps each output format to its raw text, title and file extension. toRaw is the base of the
 * rest: fromRaw searches for the format that yields the text, and title and ext derive from it.
 */
#include "clipboard/ImageFormat.h"

namespace ImageFormats {

const QList<ImageFormat>& allCases()
{
    // A new format must be added here too, or fromRaw never finds it and the picker does not offer
    // it.
    static const QList<ImageFormat> cases { ImageFormat::Jpeg, ImageFormat::Png, ImageFormat::Heic, ImageFormat::Pdf,
        ImageFormat::Tiff };
    return cases;
}

QString toRaw(ImageFormat format)
{
    switch (format) {
    case ImageFormat::Jpeg:
        return QStringLiteral("jpeg");
    case ImageFormat::Png:
        return QStringLiteral("png");
    case ImageFormat::Heic:
        return QStringLiteral("heic");
    case ImageFormat::Pdf:
        return QStringLiteral("pdf");
    case ImageFormat::Tiff:
        return QStringLiteral("tiff");
    }
    // Reached only by a value outside the enumerators.
    return {};
}

std::optional<ImageFormat> fromRaw(const QString& raw)
{
    for (ImageFormat f : allCases()) {
        if (toRaw(f) == raw)
            return f;
    }
    return std::nullopt;
}

QString title(ImageFormat format)
{
    return toRaw(format).toUpper();
}

QString ext(ImageFormat format)
{
    return format == ImageFormat::Jpeg ? QStringLiteral("jpg") : toRaw(format);
}

bool hasQuality(ImageFormat format)
{
    return format == ImageFormat::Jpeg || format == ImageFormat::Heic;
}

} // namespace ImageFormats

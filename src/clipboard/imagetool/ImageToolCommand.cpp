#include "ImageToolCommand.h"

#include "platform/HeifImage.h"
#include "platform/ImageFile.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageIOHandler>
#include <QImageIOPlugin>
#include <QImageWriter>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPluginLoader>
#include <QSaveFile>
#include <charconv>
#include <limits>
#include <memory>

namespace ImageToolCommand {

namespace {

const QStringList kFormats { "jpeg", "png", "heic", "pdf", "tiff" };

std::optional<int> number(const QString& text, int low, int high)
{
    const QByteArray digits = text.toLatin1();
    int value = 0;
    const auto [end, error] = std::from_chars(digits.constData(), digits.constData() + digits.size(), value);
    if (error != std::errc() || end != digits.constData() + digits.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

// JPEG has no transparency: transparent parts become white, not black.
QImage opaque(const QImage& image)
{
    if (!image.hasAlphaChannel())
        return image;
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter p(&flat);
    p.drawImage(0, 0, image);
    return flat;
}

// The writer of a format that comes as an image plugin ("imageformats/qjpeg"), taken from that
// plugin alone. QImageWriter asks every installed image plugin in turn whether it writes the
// format, loading each with its libraries (SVG, TIFF, WebP, MNG…): a process that lives for one
// picture would pay that on every picture, more than the encoding itself.
std::unique_ptr<QImageIOHandler> pluginWriter(QIODevice& out, const QByteArray& format)
{
    QPluginLoader loader(QStringLiteral("imageformats/q") + QString::fromLatin1(format));
    auto* plugin = qobject_cast<QImageIOPlugin*>(loader.instance());
    if (!plugin || !(plugin->capabilities(&out, format) & QImageIOPlugin::CanWrite))
        return nullptr;
    std::unique_ptr<QImageIOHandler> handler(plugin->create(&out, format));
    if (handler)
        handler->setFormat(format);
    return handler;
}

bool writeWithQt(QIODevice& out, const QImage& image, const QByteArray& format, int quality)
{
    // PNG is built into Qt, with no plugin of its own to ask.
    if (format != "png") {
        if (auto handler = pluginWriter(out, format)) {
            // The options QImageWriter would set; the rest keep the plugin's defaults, as there.
            if (quality > 0 && handler->supportsOption(QImageIOHandler::Quality))
                handler->setOption(QImageIOHandler::Quality, quality);
            return handler->write(image);
        }
    }
    QImageWriter writer(&out, format);
    if (quality > 0)
        writer.setQuality(quality);
    return writer.write(image);
}

// One page the size of the picture, at 72 dots an inch: a pixel is a point.
bool writePdf(QIODevice& out, const QImage& image)
{
    QPdfWriter pdf(&out);
    pdf.setResolution(72);
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    pdf.setPageSize(QPageSize(QSizeF(image.size()), QPageSize::Point, QString(), QPageSize::ExactMatch));
    QPainter p;
    if (!p.begin(&pdf))
        return false;
    p.drawImage(QRect(QPoint(0, 0), image.size()), image);
    return p.end();
}

bool encode(QIODevice& out, const QImage& image, const ImageToolRequest& request)
{
    const int quality = request.quality.value_or(-1);
    if (request.format == "jpeg")
        return writeWithQt(out, opaque(image), "jpeg", quality);
    if (request.format == "png")
        return writeWithQt(out, image, "png", -1);
    if (request.format == "tiff")
        return writeWithQt(out, image, "tiff", -1);
    if (request.format == "pdf")
        return writePdf(out, image);
    const auto heic = platform::HeifImage::encode(image, request.quality.value_or(80));
    return heic && out.write(*heic) == heic->size();
}

} // namespace

std::optional<ImageToolRequest> parse(const QStringList& args)
{
    ImageToolRequest request;
    qsizetype i = 0;
    auto take = [&](const QString& expected) {
        if (i < args.size() && args[i] == expected) {
            ++i;
            return true;
        }
        return false;
    };
    if (!take("-s") || !take("format") || i >= args.size() || !kFormats.contains(args[i]))
        return std::nullopt;
    request.format = args[i++];
    if (i + 1 < args.size() && args[i] == "-s" && args[i + 1] == "formatOptions") {
        i += 2;
        if (i >= args.size() || !(request.quality = number(args[i++], 1, 100)))
            return std::nullopt;
    }
    if (take("-Z")) {
        const auto side = i < args.size() ? number(args[i++], 1, std::numeric_limits<int>::max()) : std::nullopt;
        if (!side)
            return std::nullopt;
        request.maxSide = *side;
    }
    // Absolute paths only: no file name can then read as an option.
    if (args.size() - i != 3 || args[i + 1] != "--out" || !QDir::isAbsolutePath(args[i]) || !QDir::isAbsolutePath(args[i + 2]))
        return std::nullopt;
    request.source = args[i];
    request.output = args[i + 2];
    return request;
}

int run(const ImageToolRequest& request)
{
    // The caller reserves the name with an empty file; anything else there is left alone.
    const QFileInfo target(request.output);
    if (target.isSymLink() || (target.exists() && (!target.isFile() || target.size() > 0)))
        return kFailed;
    const QImage image = platform::ImageFile::read(request.source, request.maxSide);
    if (image.isNull())
        return kFailed;
    // Written to a temporary file in the target's folder, renamed onto the name when complete.
    QSaveFile out(request.output);
    if (!out.open(QIODevice::WriteOnly))
        return kFailed;
    if (!encode(out, image, request) || out.size() == 0) {
        out.cancelWriting();
        return kFailed;
    }
    return out.commit() ? kDone : kFailed;
}

} // namespace ImageToolCommand

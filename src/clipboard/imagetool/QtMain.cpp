// orvinta-imagetool-qt: the image tool for every picture its JPEG fast path leaves, through
// Qt's image I/O, its PDF writer and libheif. orvinta-imagetool hands over to it with the same
// arguments; it is a program of its own so the fast path starts without Qt and its libraries.
#include "ImageToolCommand.h"
#include "ReservedOutput.h"
#include "platform/HeifImage.h"
#include "platform/ImageFile.h"
#include "platform/ProcessMemory.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QImageIOHandler>
#include <QImageIOPlugin>
#include <QImageWriter>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPluginLoader>
#include <QThreadPool>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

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

// Converts the request's source into its format, written to the open file `output`.
bool convert(const ImageToolRequest& request, int output)
{
    const QImage image = platform::ImageFile::read(QFile::decodeName(request.source.c_str()), request.maxSide);
    if (image.isNull())
        return false;
    QFile out;
    if (!out.open(output, QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
        return false;
    return encode(out, image, request) && out.flush() && out.size() > 0;
}

} // namespace

int main(int argc, char** argv)
{
    // A picture's buffers come to tens of megabytes, every page of them touched for the first
    // time in this process: in huge pages that is a few faults instead of thousands.
    platform::ProcessMemory::preferHugePages(256u << 20);
    const auto request = ImageToolCommand::parse(std::vector<std::string>(argv + 1, argv + argc));
    if (!request) {
        std::fputs(ImageToolCommand::kUsageText, stderr);
        return ImageToolCommand::kUsage;
    }
    // The PDF writer needs a GUI application (no window is shown); the rest starts lighter.
    std::unique_ptr<QCoreApplication> app;
    if (request->format == "pdf") {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    // The converter runs several of these at once, one picture each. Qt would spread a scaling
    // over a thread per core in every one of them, starting all those threads afresh each time.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    ReservedOutput output;
    if (!output.open(request->output) || !convert(*request, output.descriptor()))
        return ImageToolCommand::kFailed;
    return output.commit() ? ImageToolCommand::kDone : ImageToolCommand::kFailed;
}

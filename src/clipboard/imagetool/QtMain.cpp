// orvinta-imagetool-qt: the image tool for every picture its JPEG fast path leaves, through
// Qt's image I/O, its PDF writer and libheif. orvinta-imagetool hands over to it with the same
// arguments; it is a program of its own so the fast path starts without Qt and its libraries.
#include "ImageToolCommand.h"
#include "ReservedOutput.h"
#include "platform/HeifImage.h"
#include "platform/ImageFile.h"
#include "platform/ProcessMemory.h"
#include "platform/RegularFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QImageIOHandler>
#include <QImageIOPlugin>
#include <QImageReader>
#include <QImageWriter>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPluginLoader>
#include <QThreadPool>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// The program's bound on every picture it decodes is this tool's too.
static_assert(ImageToolCommand::kMaxSourcePixels == std::uint64_t(platform::ImageFile::kMaxPixels));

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

// Whether the boxes of an ISO media file (HEIF) fill it exactly: a cut-off file ends inside its
// last box, which libheif decodes as far as the data goes without a word.
bool boxesComplete(const QByteArray& file)
{
    const qint64 size = file.size();
    qint64 at = 0;
    while (at < size) {
        const QByteArray head = file.mid(at, 16);
        if (head.size() < 8)
            return false;
        const auto u32 = [&](int i) { return qint64(quint8(head[i])) << 24 | quint8(head[i + 1]) << 16 | quint8(head[i + 2]) << 8 | quint8(head[i + 3]); };
        qint64 box = u32(0);
        if (box == 0)
            return true; // runs to the end of the file
        if (box == 1) {
            if (head.size() < 16)
                return false;
            box = u32(8) << 32 | u32(12);
        }
        if (box < 8 || box > size - at)
            return false;
        at += box;
    }
    return true;
}

// Reads the source as the request asks; a reason for standard error when it cannot, and
// tooLarge set when only its size is at fault.
QImage readSource(const ImageToolRequest& request, std::string* problem, bool* tooLarge)
{
    // One read of the file, through the door: the program's bounds hold here too.
    const QString path = QFile::decodeName(request.source.c_str());
    const auto file = platform::RegularFile::readBounded(path, qint64(ImageToolCommand::kMaxSourceBytes));
    if (!file.isRead()) {
        *problem = request.source + ": cannot be read";
        return {};
    }
    const bool heif = platform::HeifImage::isHeif(file.bytes.left(64));
    if (heif && !boxesComplete(file.bytes)) {
        *problem = request.source + ": the file is cut off or damaged";
        return {};
    }
    // Qt refuses pictures above 128 MiB decoded; a large photo at full size needs more. The
    // limit is raised as far as this picture needs, never past the cap. For HEIF it is only the
    // pixel count libheif is allowed to decode, checked there.
    const QSize size = platform::ImageFile::size(file.bytes);
    const auto pixels = size.isValid() ? std::uint64_t(size.width()) * std::uint64_t(size.height()) : 0;
    if (pixels > ImageToolCommand::kMaxSourcePixels) {
        *problem = request.source + ": " + ImageToolCommand::kTooManyPixelsText;
        return {};
    }
    const std::uint64_t needed = std::min(heif ? ImageToolCommand::kMaxPixels : pixels, ImageToolCommand::kMaxPixels) * 4 / (1024 * 1024) + 1;
    if (needed > std::uint64_t(QImageReader::allocationLimit()))
        QImageReader::setAllocationLimit(int(needed));
    // Qt's JPEG reader, like libjpeg, warns about a damaged or cut-off file and fills the gap.
    static bool warned = false;
    const bool jpeg = file.bytes.startsWith("\xff\xd8\xff");
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtDebugMsg && type != QtInfoMsg) {
            warned = true;
            std::fprintf(stderr, "orvinta-imagetool: %s\n", qPrintable(text));
        }
    });
    const QImage image = platform::ImageFile::decode(file.bytes, request.maxSide);
    qInstallMessageHandler(previous);
    if (jpeg && warned) {
        *problem = request.source + ": the file is cut off or damaged";
        return {};
    }
    if (image.isNull()) {
        *tooLarge = pixels > ImageToolCommand::kMaxPixels;
        *problem = *tooLarge ? std::string(ImageToolCommand::kTooLargeText)
                             : request.source + ": could not be read as a picture; the file may be damaged";
    }
    return image;
}

// Converts the request's source into its format, written to the open file `output`; the exit
// status.
int convert(const ImageToolRequest& request, int output)
{
    std::string problem;
    bool tooLarge = false;
    const QImage image = readSource(request, &problem, &tooLarge);
    if (image.isNull()) {
        ImageToolCommand::complain(problem);
        return tooLarge ? ImageToolCommand::kTooLarge : ImageToolCommand::kFailed;
    }
    QFile out;
    if (!out.open(output, QIODevice::WriteOnly, QFileDevice::DontCloseHandle) || !encode(out, image, request) || !out.flush()
        || out.size() <= 0) {
        ImageToolCommand::complain("could not write the " + request.format + " file");
        return ImageToolCommand::kFailed;
    }
    return ImageToolCommand::kDone;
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
    if (const auto problem = ImageToolCommand::sourceProblem(request->source)) {
        ImageToolCommand::complain(*problem);
        return ImageToolCommand::kFailed;
    }
    ReservedOutput output;
    if (!output.open(request->output))
        return ImageToolCommand::kFailed;
    const int status = convert(*request, output.descriptor());
    if (status != ImageToolCommand::kDone)
        return status;
    return output.commit() ? ImageToolCommand::kDone : ImageToolCommand::kFailed;
}

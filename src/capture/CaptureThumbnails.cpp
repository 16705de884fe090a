#include "capture/CaptureThumbnails.h"

#include "platform/ChildProcess.h"
#include "platform/Platform.h"

#include <QImageReader>
#include <QStandardPaths>

namespace CaptureThumbnails {

QImage picture(const QString& path, int side)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    if (size.isValid() && (size.width() > side || size.height() > side)) {
        // The orientation may swap the sides; the longer one is capped either way.
        size.scale(side, side, Qt::KeepAspectRatio);
        if (reader.transformation() & QImageIOHandler::TransformationRotate90)
            size.transpose();
        reader.setScaledSize(size);
    }
    QImage image = reader.read();
    if (!image.isNull() && (image.width() > side || image.height() > side))
        image = image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

QImage movie(const QString& path)
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        return {};
    platform::ChildProcess::Request request;
    request.program = ffmpeg;
    // "file:" keeps a name with a colon from being read as a protocol.
    request.arguments = { "-v", "error", "-nostdin", "-i", "file:" + path, "-frames:v", "1", "-vf",
        "scale=200:200:force_original_aspect_ratio=decrease", "-f", "image2pipe", "-c:v", "png", "-" };
    request.timeoutMs = 15000;
    request.outputCap = 8 * 1024 * 1024;
    const std::optional<QByteArray> png = platform::Platform::get<platform::ChildProcess>().run(request);
    return png ? QImage::fromData(*png, "PNG") : QImage();
}

} // namespace CaptureThumbnails

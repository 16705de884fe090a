#include "capture/CaptureThumbnails.h"

#include "platform/ChildProcess.h"
#include "platform/ImageFile.h"
#include "platform/Platform.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace CaptureThumbnails {

QImage picture(const QString& path, int side)
{
    return platform::ImageFile::read(path, side);
}

QImage movie(const QString& path)
{
    // ffmpeg would wait for a pipe's writer until its time limit; the check follows links and
    // opens nothing.
    if (!QFileInfo(path).isFile())
        return {};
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
    return png ? platform::ImageFile::decode(*png) : QImage();
}

} // namespace CaptureThumbnails

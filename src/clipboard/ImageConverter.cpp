/*
 * Converts pictures by running a helper program once per file on a worker pool. convert() filters
 * the list, raises the busy count for the whole batch and starts the jobs; each job reserves an
 * output name, runs the helper and judges the file it wrote. finish() then lowers the count and
 * puts the result first in the list. The job code gets what it needs as arguments and touches
 * neither the count nor the results.
 */
#include "clipboard/ImageConverter.h"

#include "clipboard/ImageLogic.h"
#include "platform/ChildProcess.h"
#include "platform/Platform.h"
#include "platform/RunThenCallback.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// A large picture can take a while; a tool that hangs must not hold its worker for ever.
constexpr int kJobTimeoutMs = 5 * 60 * 1000;
// Beyond this many taken names the folder is treated as unusable.
constexpr int kMaxNames = 10000;
// The helper's status for a picture with more pixels than it decodes.
constexpr int kTooLargeStatus = 3;

} // namespace

ImageConverter::ImageConverter(platform::ChildProcess& child, QString helperPath, int jobs, QObject* parent)
    : QObject(parent)
    , m_child(child)
    , m_helper(std::move(helperPath))
{
    m_pool.setMaxThreadCount(std::max(1, jobs));
}

ImageConverter::~ImageConverter()
{
    // Jobs hold m_child by reference and report to this object, so they are left to finish first.
    m_pool.waitForDone();
}

ImageConverter& ImageConverter::shared()
{
    static auto* converter = new ImageConverter(platform::Platform::get<platform::ChildProcess>(),
        QCoreApplication::applicationDirPath() + "/orvinta-imagetool");
    return *converter;
}

void ImageConverter::convert(const QList<QUrl>& urls, ImageFormat format, int quality, int maxDimension)
{
    QStringList sources;
    for (const QUrl& url : urls) {
        if (url.isLocalFile() && ImageLogic::isInput(url.toLocalFile()))
            sources << url.toLocalFile();
    }
    if (sources.isEmpty())
        return;
    // Raised by the whole batch before a job starts, so listeners see the full number at once;
    // finish() takes off one per file, failed or not.
    m_busy += int(sources.size());
    emit busyChanged();
    for (const QString& source : std::as_const(sources)) {
        platform::runThenCallback(
            m_pool,
            [&child = m_child, helper = m_helper, source, format, quality, maxDimension] {
                return convertOne(child, helper, source, format, quality, maxDimension);
            },
            this, [this](const ConvertedImage& result) { finish(result); });
    }
}

void ImageConverter::finish(const ConvertedImage& result)
{
    --m_busy;
    m_results.prepend(result);
    // The newest result is in front, so the cut drops the oldest.
    if (m_results.size() > maxResults)
        m_results.resize(maxResults);
    emit busyChanged();
    emit resultsChanged();
}

void ImageConverter::clearResults()
{
    m_results.clear();
    emit resultsChanged();
}

void ImageConverter::waitForJobs()
{
    m_pool.waitForDone();
}

// Leaves an empty file behind as the claim on the name; the caller has to fill or remove it.
std::optional<QString> ImageConverter::reserveOutput(const QString& source, ImageFormat format)
{
    const QFileInfo info(source);
    const QDir folder = info.absoluteDir();
    for (int n = 1; n <= kMaxNames; ++n) {
        const QString candidate = folder.filePath(ImageLogic::outputName(info.fileName(), format, n));
        // Created only if nothing is there, so two jobs (or another program) never share a name.
        QFile file(candidate);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return candidate;
        // exists() follows links and is false for a dangling one, which still occupies the name,
        // so links are tested apart and the next number is tried.
        const QFileInfo taken(candidate);
        if (!taken.exists() && !taken.isSymLink())
            return std::nullopt; // not a clash: the folder cannot be written
    }
    return std::nullopt;
}

ConvertedImage ImageConverter::convertOne(platform::ChildProcess& child, const QString& helperPath,
    const QString& source, ImageFormat format, int quality, int maxDimension)
{
    const QFileInfo sourceInfo(source);
    ConvertedImage failed { QUuid::createUuid(), sourceInfo.fileName(), std::nullopt,
        QStringLiteral("Could not convert this file"), false };
    const auto output = reserveOutput(source, format);
    if (!output)
        return failed;
    platform::ChildProcess::Request request;
    request.program = helperPath;
    request.arguments
        = ImageLogic::arguments(format, quality, maxDimension, sourceInfo.absoluteFilePath(), QFileInfo(*output).absoluteFilePath());
    request.timeoutMs = kJobTimeoutMs;
    request.discardOutput = true;
    const std::optional<int> status = child.runForOutcome(request).exitStatus;
    // Looked up only after the run, so the size is not that of the reservation. A run without an
    // exit status also differs from 0 and counts as failed.
    const QFileInfo written(*output);
    // The empty reservation is no output.
    if (status != 0 || !written.isFile() || written.size() <= 0) {
        if (written.isFile() && written.size() == 0)
            QFile::remove(*output);
        if (status == kTooLargeStatus)
            failed.detail = QStringLiteral("Too large at this size: choose a smaller size");
        return failed;
    }
    // A source that does not exist is passed on as 0 bytes.
    const qint64 before = sourceInfo.exists() ? sourceInfo.size() : 0;
    return { failed.id, written.fileName(), QUrl::fromLocalFile(*output), ImageLogic::detail(before, written.size()), true };
}

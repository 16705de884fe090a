#include "capture/CaptureService.h"

#include "capture/CaptureLogic.h"
#include "capture/CaptureToolRequest.h"
#include "capture/RecentCaptures.h"
#include "platform/ChildProcess.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/LeftoverProcesses.h"
#include "platform/MovieFile.h"
#include "platform/Paths.h"
#include "platform/Platform.h"
#include "platform/RunThenCallback.h"
#include "platform/RunningChild.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QStringDecoder>

namespace {

const QString kRecentKey = QStringLiteral("recent_captures");
const QString kAskedKey = QStringLiteral("screen_access_asked");
// The movie of the recording under way: one that outlives the program (the recorder finishes it
// when the program dies) is found through it at the next launch.
const QString kRecordingKey = QStringLiteral("recording_in_progress");
constexpr int kRecentLimit = 8;
// The encoder writes the movie's index when it stops; a long recording takes a moment.
constexpr int kLeftoverFinishMs = 30000;
// The recorder gives its encoder ten seconds to finish the movie once asked, then ends it: asked
// to end itself, it is given longer than that before it is killed.
constexpr int kRecorderGraceMs = 15000;
// At quit, how long the program waits for the movie; a movie finished later is listed at the next
// launch.
constexpr int kQuitWaitMs = 1500;

QString decodeError(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    return decoder.hasError() ? QString() : text.trimmed();
}

} // namespace

CaptureService::CaptureService(platform::Defaults& defaults, Options options, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_options(std::move(options))
{
    // Files deleted since are left out; the stored list keeps them until it is next written.
    for (const QJsonValue& v : defaults.listValue(kRecentKey).value_or(QJsonArray())) {
        const QString path = v.toString();
        if (!path.isEmpty() && QFileInfo::exists(path))
            m_recent << path;
    }
    m_hasAccess = screenCaptureAllowed();
    m_ticker.setInterval(m_options.tickMs);
    connect(&m_ticker, &QTimer::timeout, this, [this] {
        ++m_seconds;
        emit changed();
    });
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &CaptureService::finishRecording);
}

CaptureService::~CaptureService()
{
    finishRecording();
}

CaptureService& CaptureService::shared()
{
    static CaptureService* service
        = new CaptureService(platform::Defaults::shared(), { defaultToolPath(), platform::Paths::desktopDir() });
    return *service;
}

QString CaptureService::defaultToolPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/orvinta-capture");
}

bool CaptureService::screenCaptureAllowed()
{
    return true;
}

void CaptureService::setHasAccess(bool allowed)
{
    m_hasAccess = allowed;
    emit changed();
}

QString CaptureService::newTarget(const QString& prefix, const QString& ext) const
{
    const QDir dir(m_options.desktopDir);
    dir.mkpath(QStringLiteral("."));
    const QString name = CaptureLogic::fileName(prefix, ext, platform::Platform::get<platform::Clock>().now());
    // The helper would replace a file of the same name, and its presence would pass for success.
    return dir.filePath(CaptureLogic::freeName(name, [&](const QString& n) { return QFileInfo::exists(dir.filePath(n)); }));
}

void CaptureService::shoot(CaptureMode mode, bool save)
{
    std::optional<QString> target;
    if (save)
        target = newTarget(QStringLiteral("Orvinta Shot"), QStringLiteral("png"));
    std::unique_ptr<platform::RunningChild> child
        = platform::Platform::get<platform::ChildProcess>().start({ m_options.toolPath, CaptureLogic::arguments(mode, target) });
    if (!child) {
        setStatus(QStringLiteral("Could not take screenshot"));
        return;
    }
    platform::RunningChild* shot = child.release();
    shot->setParent(this);
    connect(shot, &platform::RunningChild::finished, this, [this, shot, target](int exitStatus) {
        shot->deleteLater();
        shotEnded(target, exitStatus, shot->standardError());
    });
}

void CaptureService::shotEnded(const std::optional<QString>& target, int exitStatus, const QByteArray& error)
{
    if (target && QFileInfo::exists(*target)) {
        remember(*target);
        m_status = QStringLiteral("Saved ") + QFileInfo(*target).fileName();
    } else if (!target && exitStatus == 0) {
        m_status = QStringLiteral("Copied to the clipboard");
    } else {
        const QString text = decodeError(error);
        if (text.contains(QLatin1String("could not create image")))
            m_status = QStringLiteral("The system blocked the capture: screen capture is not allowed for Orvinta");
        else if (!text.isEmpty())
            m_status = QStringLiteral("Failed: ") + text;
        else if (exitStatus != 0)
            m_status = QStringLiteral("Failed (code %1)").arg(exitStatus);
        else
            m_status = QStringLiteral("Cancelled");
    }
    setHasAccess(screenCaptureAllowed());
}

void CaptureService::toggleRecording()
{
    if (m_recorder) {
        m_recorder->interrupt();
        return;
    }
    const QString target = newTarget(QStringLiteral("Orvinta Recording"), QStringLiteral("mov"));
    m_defaults.setString(kRecordingKey, target);
    platform::ChildProcess::StartRequest request { m_options.toolPath, CaptureLogic::recordingArguments(target) };
    request.endGraceMs = kRecorderGraceMs;
    std::unique_ptr<platform::RunningChild> child = platform::Platform::get<platform::ChildProcess>().start(request);
    if (!child) {
        m_defaults.remove(kRecordingKey);
        setStatus(QStringLiteral("Could not start recording"));
        return;
    }
    m_recorder = child.release();
    m_recorder->setParent(this);
    connect(m_recorder, &platform::RunningChild::finished, this, [this, target](int exitStatus) {
        platform::RunningChild* ended = m_recorder;
        m_recorder = nullptr;
        ended->deleteLater();
        recordingEnded(target, exitStatus, ended->standardError());
    });
    m_seconds = 0;
    m_status.clear();
    m_ticker.start();
    emit changed();
}

void CaptureService::recordingEnded(const QString& target, int exitStatus, const QByteArray& error)
{
    m_ticker.stop();
    m_defaults.remove(kRecordingKey);
    // A movie the recorder could not finish is there but plays nowhere: the recorder says so.
    if (exitStatus == 0 && QFileInfo::exists(target)) {
        remember(target);
        m_status = QStringLiteral("Saved ") + QFileInfo(target).fileName();
    } else {
        const QString text = decodeError(error).section('\n', -1);
        m_status = text.isEmpty() ? QStringLiteral("Recording failed.") : QStringLiteral("Recording failed: ") + text;
    }
    emit changed();
}

void CaptureService::finishRecording()
{
    if (!m_recorder)
        return;
    platform::RunningChild* recorder = m_recorder;
    recorder->interrupt();
    // The movie is only readable once the encoder has written its index. One that takes longer
    // is finished by the recorder on its own and listed at the next launch.
    recorder->waitForFinished(kQuitWaitMs);
    m_defaults.flush();
}

void CaptureService::stopLeftoverRecordings()
{
    stopLeftovers(m_options, m_defaults, this, [this]() -> CaptureService& { return *this; });
}

void CaptureService::stopLeftoverRecordingsAtLaunch()
{
    stopLeftovers({ defaultToolPath(), platform::Paths::desktopDir() }, platform::Defaults::shared(),
        QCoreApplication::instance(), []() -> CaptureService& { return shared(); });
}

void CaptureService::stopLeftovers(
    const Options& options, platform::Defaults& defaults, QObject* context, std::function<CaptureService&()> service)
{
    // The recording an earlier run had under way when it ended, unless it saw the recording end.
    // The settings name it: only a recording of ours on the Desktop is looked at.
    const QString unseen = defaults.stringValue(kRecordingKey, QString());
    const QFileInfo movie(unseen);
    const bool ours = !unseen.isEmpty() && movie.absoluteDir() == QDir(options.desktopDir)
        && movie.fileName().startsWith(QLatin1String("Orvinta Recording")) && movie.suffix() == QLatin1String("mov");
    // It may wait half a minute for each recorder: a thread of its own.
    platform::runLongThenCallback(
        [toolPath = options.toolPath, unseen, ours] {
            QStringList finished;
            for (const platform::LeftoverProcesses::Process& leftover : platform::LeftoverProcesses::find(toolPath)) {
                const auto request = CaptureToolRequest::parse(leftover.arguments);
                if (request && request->kind == CaptureToolRequest::Kind::recording
                    && platform::LeftoverProcesses::interruptAndWait(leftover.pid, kLeftoverFinishMs))
                    finished << request->path;
            }
            // Its recorder finished the movie after the program had gone.
            if (ours && !finished.contains(unseen) && platform::MovieFile::isFinished(unseen))
                finished << unseen;
            return finished;
        },
        context,
        [service = std::move(service), &defaults, unseen](const QStringList& finished) {
            // Seen now: listed when finished, else never, and a recording started since keeps its own.
            if (!unseen.isEmpty() && defaults.stringValue(kRecordingKey, QString()) == unseen)
                defaults.remove(kRecordingKey);
            // Built only now, when there is something to list.
            for (const QString& file : finished) {
                if (QFileInfo::exists(file))
                    service().remember(file);
            }
        });
}

void CaptureService::requestAccess()
{
    // X11 has no screen-capture permission to ask for nor a settings page for it; the request is
    // only remembered.
    if (!m_defaults.boolValue(kAskedKey, false))
        m_defaults.setBool(kAskedKey, true);
    setHasAccess(screenCaptureAllowed());
}

void CaptureService::forget(const QString& path)
{
    QStringList rest = m_recent;
    rest.removeAll(path);
    storeRecent(rest);
}

void CaptureService::remember(const QString& path)
{
    storeRecent(RecentCaptures::adding(path, m_recent, kRecentLimit));
}

void CaptureService::storeRecent(const QStringList& paths)
{
    m_defaults.setList(kRecentKey, QJsonArray::fromStringList(paths));
    m_recent = paths;
    emit changed();
}

void CaptureService::setStatus(const QString& status)
{
    m_status = status;
    emit changed();
}

#include "launchers/ShortcutsService.h"

#include "launchers/ShortcutsLogic.h"
#include "platform/ChildProcess.h"
#include "platform/RunThenCallback.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

namespace {

// Bytes that are not valid UTF-8 count as no text.
QString strictUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    return decoder.hasError() ? QString() : text;
}

bool isExecutableFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

QString quoted(const QString& name)
{
    return QStringLiteral("\u201C") + name + QStringLiteral("\u201D");
}

} // namespace

ShortcutsService::ShortcutsService(QString helper, QObject* parent)
    : QObject(parent)
    , m_helper(std::move(helper))
{
}

QString ShortcutsService::installedHelper()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/orvinta-shortcuts");
}

QString ShortcutsService::folderText()
{
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (!base.startsWith(u'/'))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    const QString folder = base + QStringLiteral("/Orvinta/shortcuts");
    const QString home = QDir::homePath() + u'/';
    return folder.startsWith(home) ? QStringLiteral("~/") + folder.mid(home.size()) : folder;
}

ShortcutsService& ShortcutsService::shared()
{
    static ShortcutsService* service = new ShortcutsService(installedHelper());
    return *service;
}

void ShortcutsService::setTimeLimits(int listMs, int runMs)
{
    m_listLimitMs = listMs;
    m_runLimitMs = runMs;
}

void ShortcutsService::load()
{
    if (!isExecutableFile(m_helper)) {
        m_status = QStringLiteral("The shortcuts helper isn't installed.");
        emit changed();
        return;
    }
    if (m_loading)
        return;
    m_loading = true;
    emit changed();

    platform::ChildProcess::Request request;
    request.program = m_helper;
    request.arguments = { QStringLiteral("list") };
    request.timeoutMs = m_listLimitMs;
    platform::runLongThenCallback(
        [request] {
            const auto outcome = platform::ChildProcess::createDefault()->runForOutcome(request);
            // A listing that failed or ran out of time gives no names.
            const bool complete = outcome.started && !outcome.timedOut && !outcome.outputTooLong;
            return complete ? ShortcutsLogic::parse(strictUtf8(outcome.output)) : QStringList();
        },
        this,
        [this](const QStringList& names) {
            m_names = names;
            m_loading = false;
            emit changed();
        });
}

void ShortcutsService::run(const QString& name)
{
    if (m_running)
        return;
    m_running = name;
    m_status.clear();
    emit changed();

    platform::ChildProcess::Request request;
    request.program = m_helper;
    request.arguments = { QStringLiteral("run"), QStringLiteral("--"), name };
    request.timeoutMs = m_runLimitMs;
    request.keepStandardError = true;
    request.discardOutput = true;
    platform::runLongThenCallback(
        [request, name] {
            const auto outcome = platform::ChildProcess::createDefault()->runForOutcome(request);
            if (!outcome.started)
                return QStringLiteral("Could not run ") + quoted(name);
            if (outcome.exitStatus == 0 && !outcome.timedOut)
                return QStringLiteral("Ran ") + quoted(name);
            if (const QString error = strictUtf8(outcome.error).trimmed(); !error.isEmpty() && !outcome.timedOut)
                return error;
            return quoted(name) + QStringLiteral(" didn't finish");
        },
        this,
        [this](const QString& message) {
            m_running.reset();
            m_status = message;
            emit changed();
        });
}

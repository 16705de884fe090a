#include "platform/UrlOpener.h"

#include "platform/MainQueue.h"

#include <QProcess>
#include <QTimer>
#include <memory>
#include <utility>

namespace platform::UrlOpener {

namespace {

// xdg-open waits for a program it starts in the foreground (a mail program with the draft, say);
// one that is still running after this has found a program to hand the address to.
constexpr int kStartedAfterMs = 3000;

} // namespace

void open(const QUrl& url, QObject* context, std::function<void(bool opened)> done)
{
    auto* process = new QProcess;
    // Its output goes where ours does: nothing is read from it, and a pipe could fill and stall it.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    // Told once, by whichever comes first: the opener's end or its running on.
    auto report = std::make_shared<std::function<void(bool)>>(MainQueue::callbackIn(context, std::move(done)));
    const auto tell = [report](bool opened) {
        if (const auto once = std::exchange(*report, nullptr))
            once(opened);
    };
    auto* started = new QTimer(process);
    started->setSingleShot(true);
    QObject::connect(started, &QTimer::timeout, process, [tell] { tell(true); });
    QObject::connect(process, &QProcess::finished, process, [process, tell](int code, QProcess::ExitStatus status) {
        tell(status == QProcess::NormalExit && code == 0);
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, tell](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        tell(false);
        process->deleteLater();
    });
    process->start(QStringLiteral("xdg-open"), { url.toString(QUrl::FullyEncoded) });
    if (process->state() != QProcess::NotRunning)
        started->start(kStartedAfterMs);
}

} // namespace platform::UrlOpener

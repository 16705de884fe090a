// orvinta-capture: screenshots and screen recordings on X11, for the capture tab.
//   -x path       the whole screen to a PNG
//   -i path       a rectangle dragged over a still of the screen (Escape cancels)
//   -i -w path    the window clicked on
//   -c ...        any of those without a path: the picture goes to the clipboard
//   -v -x path    a screen recording (H.264, QuickTime) until SIGINT
// A cancel exits 0 without a file and without a word on standard error; errors go there.
#include "ClipboardOwner.h"
#include "ScreenGrab.h"
#include "ScreenRecorder.h"
#include "SelectionOverlay.h"
#include "capture/CaptureToolRequest.h"

#include <QApplication>
#include <QImageWriter>
#include <QSaveFile>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

namespace {

int fail(const QString& message)
{
    fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    return 1;
}

bool savePng(const QImage& image, const QString& path, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    QImageWriter writer(&file, "png");
    if (!writer.write(image)) {
        *error = writer.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

// The picture asked for; none when the user cancelled. Leaves an error in error when it fails.
std::optional<QImage> picture(const CaptureToolRequest& request, QString* error)
{
    ScreenGrab::Shot shot = ScreenGrab::desktop();
    if (shot.image.isNull()) {
        *error = QStringLiteral("could not read the screen");
        return std::nullopt;
    }
    if (request.kind == CaptureToolRequest::Kind::screen)
        return shot.image;
    const bool window = request.kind == CaptureToolRequest::Kind::window;
    // The program that asked is our parent: its panel and pill are not what the user points at.
    SelectionOverlay overlay(shot, window, window ? ScreenGrab::windows(getppid()) : QList<ScreenGrab::Window>());
    std::optional<QImage> result;
    QObject::connect(&overlay, &SelectionOverlay::chosen, [&](const QRect& area) {
        result = ScreenGrab::crop(shot, area);
        overlay.hide();
        QApplication::quit();
    });
    QObject::connect(&overlay, &SelectionOverlay::cancelled, [&] {
        overlay.hide();
        QApplication::quit();
    });
    overlay.start();
    QApplication::exec();
    return result;
}

// Writes one byte to the waiting parent: 'k' when the clipboard is held, 'c' when cancelled.
void tellParent(int fd, char what)
{
    if (fd < 0)
        return;
    // From here on nothing may hold the caller's pipes open.
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        if (null > STDERR_FILENO)
            ::close(null);
    }
    if (::write(fd, &what, 1) != 1) {
        // The parent is gone; nothing is waiting for the answer.
    }
    ::close(fd);
}

// The copying helper returns once a process of its own holds the clipboard, as X11 clipboard
// tools do: the parent waits for the child's word, the child captures and keeps serving.
int waitForOwner(pid_t child, int fd)
{
    char what = 0;
    ssize_t n;
    while ((n = ::read(fd, &what, 1)) < 0 && errno == EINTR) {
    }
    ::close(fd);
    if (n == 1)
        return 0;
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const std::optional<CaptureToolRequest> request = CaptureToolRequest::parse(args);
    if (!request)
        return fail(QStringLiteral("usage: orvinta-capture [-c] -x | -i [-w] [path] | -v -x path"));
    if (request->kind == CaptureToolRequest::Kind::recording)
        return ScreenRecorder::record(request->path);

    int parentFd = -1;
    if (request->copy) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return fail(QStringLiteral("cannot make a pipe"));
        const pid_t child = fork();
        if (child < 0)
            return fail(QStringLiteral("cannot start the clipboard owner"));
        if (child > 0) {
            ::close(fds[1]);
            return waitForOwner(child, fds[0]);
        }
        ::close(fds[0]);
        setsid();
        parentFd = fds[1];
    }

    // Qt's own notes on standard error would read as a failure to the caller.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtFatalMsg)
            fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    });
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QString error;
    const std::optional<QImage> image = picture(*request, &error);
    if (!image) {
        if (!error.isEmpty())
            return fail(error);
        tellParent(parentFd, 'c');
        return 0;
    }
    if (!request->copy) {
        if (!savePng(*image, request->path, &error))
            return fail(QStringLiteral("could not write %1: %2").arg(request->path, error));
        return 0;
    }
    if (!ClipboardOwner::offer(*image))
        return fail(QStringLiteral("could not take the clipboard"));
    tellParent(parentFd, 'k');
    return ClipboardOwner::serveUntilReplaced();
}

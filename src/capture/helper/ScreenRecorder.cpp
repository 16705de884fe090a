#include "ScreenRecorder.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

extern char** environ;

namespace {

volatile sig_atomic_t g_stopAsked = 0;
volatile pid_t g_encoder = 0;

// The encoder takes a second interrupt for "abort" and leaves its movie without an index, so it
// gets one, however many signals come: a program that dies sends one from each of its threads.
void passOn(int)
{
    if (g_stopAsked)
        return;
    g_stopAsked = 1;
    if (g_encoder > 0)
        ::kill(g_encoder, SIGINT);
}

quint64 bigEndian(const unsigned char* bytes, int count)
{
    quint64 value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | bytes[i];
    return value;
}

// Whether the movie at path holds its index (the "moov" box), which the encoder writes as it
// finishes and without which no player opens the file.
bool finished(const QString& path)
{
    // Non-blocking: something other than our movie may lie at the path.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    bool found = false;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        const qint64 size = st.st_size;
        qint64 at = 0;
        while (!found && size - at >= 8) {
            unsigned char head[16];
            const ssize_t n = ::pread(fd, head, sizeof head, at);
            if (n < 8)
                break;
            qint64 box = qint64(bigEndian(head, 4));
            if (box == 1 && n == 16)
                box = qint64(bigEndian(head + 8, 8)); // a 64-bit size follows the type
            else if (box == 0)
                box = size - at; // runs to the end of the file
            if (box < 8 || box > size - at)
                break; // cut off
            found = std::memcmp(head + 4, "moov", 4) == 0;
            at += box;
        }
    }
    ::close(fd);
    return found;
}

int fail(const QString& message)
{
    fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    return 1;
}

} // namespace

namespace ScreenRecorder {

int record(const QString& path)
{
    // Signals wait until the encoder's id is known, so none is lost in between.
    sigset_t stops, previous;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    sigprocmask(SIG_BLOCK, &stops, &previous);
    struct sigaction action = {};
    action.sa_handler = passOn;
    // Neither handler interrupts the other.
    action.sa_mask = stops;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // The program that reads our standard error may be gone: a note to it must not end us before
    // the file is finished. The encoder inherits this.
    signal(SIGPIPE, SIG_IGN);

    const QString display = qEnvironmentVariable("DISPLAY");
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        sigprocmask(SIG_SETMASK, &previous, nullptr);
        return fail(QStringLiteral("cannot open the display"));
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    // H.264 in 4:2:0 needs even sides.
    const int width = screen->width_in_pixels & ~1;
    const int height = screen->height_in_pixels & ~1;
    xcb_disconnect(c);

    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) {
        sigprocmask(SIG_SETMASK, &previous, nullptr);
        return fail(QStringLiteral("ffmpeg was not found"));
    }

    const QStringList args { ffmpeg, "-hide_banner", "-loglevel", "error", "-nostdin", "-f", "x11grab", "-framerate", "30",
        "-video_size", QStringLiteral("%1x%2").arg(width).arg(height), "-i", display, "-c:v", "libx264", "-preset",
        "ultrafast", "-pix_fmt", "yuv420p", "-f", "mov", "-n", path };
    std::vector<QByteArray> bytes;
    for (const QString& a : args)
        bytes.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);

    // The encoder finishes its file when this helper ends, however it ends (the parent-death
    // signal), and so does this helper when the program ends (set where the program starts it).
    const pid_t self = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        sigset_t none;
        sigemptyset(&none);
        signal(SIGINT, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        prctl(PR_SET_PDEATHSIG, SIGINT);
        if (getppid() != self)
            _exit(127);
        execve(argv[0], argv.data(), environ);
        _exit(127);
    }
    if (pid < 0) {
        sigprocmask(SIG_SETMASK, &previous, nullptr);
        return fail(QStringLiteral("could not start ffmpeg"));
    }
    g_encoder = pid;
    sigprocmask(SIG_SETMASK, &previous, nullptr);

    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    const bool complete = finished(path);
    if (complete && (g_stopAsked || (WIFEXITED(status) && WEXITSTATUS(status) == 0)))
        return 0;
    if (!complete)
        fprintf(stderr, QFileInfo(path).size() > 0 ? "the recording could not be finished\n" : "the recording could not be written\n");
    return WIFEXITED(status) && WEXITSTATUS(status) != 0 ? WEXITSTATUS(status) : 1;
}

} // namespace ScreenRecorder

// Idle cost of the whole program at rest, child processes included, on the running X server
// ($DISPLAY) with a private session bus:
//   idle_bench SECONDS
// Runs in turn a bare Qt program that wakes once a second (the floor), then Orvinta with no media
// player on the bus, then Orvinta with a paused player. Each Orvinta run opens and closes the
// panel once and then rests with the pointer away until the one-off work after the close is done.
// CPU is utime + stime + cutime + cstime of the
// process. Exits 1 when Orvinta uses more than 0.1 % of one core above the floor in either state.
#include "support/DBusSession.h"
#include "support/fakes/FakeMprisPlayer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSize>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <optional>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

using testing::orvinta::DBusSession;
using testing::orvinta::FakeMprisPlayer;

namespace {

constexpr double kLimitPercent = 0.1;

void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Moves the pointer with XTest, as a mouse would.
void movePointer(int x, int y)
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c) == 0) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, int16_t(x), int16_t(y), 0);
        xcb_flush(c);
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
    xcb_disconnect(c);
}

QSize screenSize()
{
    QSize size(1440, 900);
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c) == 0) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        size = QSize(screen->width_in_pixels, screen->height_in_pixels);
    }
    xcb_disconnect(c);
    return size;
}

// CPU seconds of a process and of the children it has waited for.
std::optional<double> cpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = stat.readAll();
    // Fields after the command name, which may hold spaces: state is field 3, utime field 14.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 15)
        return std::nullopt;
    double ticks = 0;
    for (int i = 11; i <= 14; ++i)
        ticks += fields[i].toDouble();
    return ticks / double(::sysconf(_SC_CLK_TCK));
}

class Program {
public:
    Program(const QString& path, const QString& home)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home);
        env.insert("XDG_CONFIG_HOME", home + "/.config");
        env.insert("XDG_DATA_HOME", home + "/.local/share");
        env.insert("XDG_CACHE_HOME", home + "/.cache");
        env.insert("QT_QPA_PLATFORM", "xcb");
        m_process.setProcessEnvironment(env);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(path, {});
        m_process.waitForStarted(10000);
    }
    ~Program()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
    bool running() const { return m_process.state() == QProcess::Running; }

    // Percent of one core over the next seconds; none when the program ended.
    std::optional<double> idlePercent(int seconds)
    {
        const std::optional<double> before = cpuSeconds(m_process.processId());
        QElapsedTimer wall;
        wall.start();
        wait(seconds * 1000);
        const std::optional<double> after = cpuSeconds(m_process.processId());
        if (!before || !after || !running())
            return std::nullopt;
        return 100.0 * (*after - *before) / (double(wall.elapsed()) / 1000.0);
    }

private:
    QProcess m_process;
};

// A home whose first-run tour is done, as at every login after the first.
bool settledHome(const QTemporaryDir& home)
{
    QDir(home.path()).mkpath(".config/Orvinta");
    QFile settings(home.path() + "/.config/Orvinta/settings.json");
    return settings.open(QIODevice::WriteOnly) && settings.write("{\"onboarding_done\": true}\n") > 0;
}

std::optional<double> orvintaAtRest(int seconds)
{
    QTemporaryDir home;
    if (!settledHome(home))
        return std::nullopt;
    const QSize screen = screenSize();
    movePointer(100, screen.height() - 100);
    Program orvinta(ORVINTA_PROGRAM, home.path());
    wait(5000);
    // One open and close, so whatever the panel starts has had its chance to stop again. The
    // measurement starts once the one-off work after a close is over (the panel stays warm for
    // 10 s, Qt's idle worker threads end after 30 s): what is left is the cost of every minute
    // at rest.
    movePointer(screen.width() / 2, 5);
    wait(1500);
    movePointer(100, screen.height() - 100);
    wait(35000);
    return orvinta.running() ? orvinta.idlePercent(seconds) : std::nullopt;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? QByteArray(argv[1]).toInt() : 60;
    if (seconds <= 0)
        return 2;
    DBusSession bus;
    if (!bus.isRunning()) {
        std::printf("idle: no private session bus\n");
        return 1;
    }

    double floor = 0;
    {
        QTemporaryDir home;
        Program baseline(BASELINE_PROGRAM, home.path());
        wait(5000);
        const std::optional<double> percent = baseline.idlePercent(seconds);
        if (!percent) {
            std::printf("idle: the baseline program did not run\n");
            return 1;
        }
        floor = *percent;
        std::printf("idle baseline (a Qt program waking once a second): %.3f %% of one core over %d s\n", floor,
            seconds);
    }

    int status = 0;
    const auto report = [&](const char* state, const std::optional<double>& percent) {
        if (!percent) {
            std::printf("idle, %s: Orvinta did not keep running\n", state);
            status = 1;
            return;
        }
        const double above = *percent - floor;
        std::printf("idle, %s: %.3f %% of one core with child processes, %.3f %% above the baseline "
                    "(limit %.1f %%)\n",
            state, *percent, above, kLimitPercent);
        if (above > kLimitPercent)
            status = 1;
    };
    std::fflush(stdout);
    report("no player", orvintaAtRest(seconds));
    std::fflush(stdout);
    {
        FakeMprisPlayer player(bus, "benchplayer");
        player.setTrack("Resting Track", "Bench", "Idle", 240000000);
        player.setPosition(61000000);
        player.setPlaybackStatus("Paused");
        report("a paused player", orvintaAtRest(seconds));
    }
    return status;
}

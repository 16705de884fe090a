// Cost of the whole program at rest, child processes included, on the running X server ($DISPLAY)
// with a private session bus:
//   idle_bench SECONDS [PROGRAM [TIMERS_BENCH]]
// PROGRAM and TIMERS_BENCH, when given, are another build's Orvinta and productivity_bench to
// measure (an older one, to compare).
// Orvinta and a bare Qt window (the floor) rest side by side over the same seconds, so a change
// in the machine's load falls on both alike: first with no media player on the bus, then with a
// paused player. Then the overlay alone (productivity_bench hold) rests beside itself with a
// countdown running, and the bare window. Each opens and closes the panel once before it rests
// with the pointer away until the one-off work after the close is done. Measured for each: CPU
// (the threads' time on a CPU, and that of the children they waited for), wake-ups (voluntary
// context switches of all their threads), X round trips, and for the countdown X requests and
// replies (through a counting display of their own). Exits 1 when Orvinta uses more than 0.05 %
// of one core above the bare window in either state; what the countdown adds is held to its
// limit by productivity_bench countdown.
#include "ProcessActivity.h"
#include "XRoundTripCounter.h"
#include "support/DBusSession.h"
#include "support/fakes/FakeMprisPlayer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSize>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

using testing::orvinta::DBusSession;
using testing::orvinta::FakeMprisPlayer;

namespace {

constexpr double kLimitPercent = 0.05;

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

// A home whose first-run tour is done, as at every login after the first.
bool settledHome(const QTemporaryDir& home)
{
    QDir(home.path()).mkpath(".config/Orvinta");
    QFile settings(home.path() + "/.config/Orvinta/settings.json");
    return settings.open(QIODevice::WriteOnly) && settings.write("{\"onboarding_done\": true}\n") > 0;
}

// A program in a home of its own, talking to the X server through a counting display.
class Program {
public:
    Program(const QString& path, const QStringList& arguments, const QString& home, const XRoundTripCounter& display)
        : m_display(display)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home);
        env.insert("XDG_CONFIG_HOME", home + "/.config");
        env.insert("XDG_DATA_HOME", home + "/.local/share");
        env.insert("XDG_CACHE_HOME", home + "/.cache");
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("DISPLAY", display.display());
        m_process.setProcessEnvironment(env);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(path, arguments);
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
    ProcessActivity activity() const { return ProcessActivity(m_process.processId()); }
    qint64 roundTrips() const { return m_display.roundTrips(); }
    qint64 requests() const { return m_display.requests(); }
    qint64 replies() const { return m_display.replies(); }

private:
    const XRoundTripCounter& m_display;
    QProcess m_process;
};

struct Figures {
    double cpuPercent = 0;
    double wakeUpsPer30s = 0;
    double roundTripsPer30s = 0;
    double requestsPer30s = 0;
    double repliesPer30s = 0;
};

// The same span measured for several programs at once.
class Span {
public:
    explicit Span(const std::vector<const Program*>& programs)
        : m_programs(programs)
    {
        for (const Program* p : m_programs) {
            m_before.push_back(p->activity().sample());
            m_trips.push_back(p->roundTrips());
            m_requests.push_back(p->requests());
            m_replies.push_back(p->replies());
        }
        m_wall.start();
    }

    // Per program, none for one that ended.
    std::vector<std::optional<Figures>> end() const
    {
        const double seconds = double(m_wall.elapsed()) / 1000.0;
        std::vector<std::optional<Figures>> out;
        for (size_t i = 0; i < m_programs.size(); ++i) {
            const std::optional<ProcessActivity::Sample> after = m_programs[i]->activity().sample();
            if (!m_before[i] || !after || !m_programs[i]->running()) {
                out.emplace_back();
                continue;
            }
            Figures f;
            f.cpuPercent = 100.0 * ProcessActivity::cpuSeconds(*m_before[i], *after) / seconds;
            f.wakeUpsPer30s = 30.0 * double(ProcessActivity::wakeUps(*m_before[i], *after)) / seconds;
            f.roundTripsPer30s = 30.0 * double(m_programs[i]->roundTrips() - m_trips[i]) / seconds;
            f.requestsPer30s = 30.0 * double(m_programs[i]->requests() - m_requests[i]) / seconds;
            f.repliesPer30s = 30.0 * double(m_programs[i]->replies() - m_replies[i]) / seconds;
            out.push_back(f);
        }
        return out;
    }

private:
    std::vector<const Program*> m_programs;
    std::vector<std::optional<ProcessActivity::Sample>> m_before;
    std::vector<qint64> m_trips;
    std::vector<qint64> m_requests;
    std::vector<qint64> m_replies;
    QElapsedTimer m_wall;
};

struct Command {
    QString path;
    QStringList arguments;
};

// The programs at rest side by side over the same seconds, each in a home of its own; none when
// one could not be started or did not keep running (what went wrong is printed).
std::optional<std::vector<Figures>> restTogether(const char* state, const std::vector<Command>& commands, int seconds)
{
    std::vector<std::unique_ptr<QTemporaryDir>> homes;
    std::vector<std::unique_ptr<XRoundTripCounter>> displays;
    for (size_t i = 0; i < commands.size(); ++i) {
        homes.push_back(std::make_unique<QTemporaryDir>());
        displays.push_back(std::make_unique<XRoundTripCounter>());
        if (!settledHome(*homes.back()) || !displays.back()->isListening()) {
            std::printf("%s: no home or no counting display\n", state);
            return std::nullopt;
        }
    }
    const QSize screen = screenSize();
    movePointer(100, screen.height() - 100);
    std::vector<std::unique_ptr<Program>> programs;
    std::vector<const Program*> measured;
    for (size_t i = 0; i < commands.size(); ++i) {
        programs.push_back(
            std::make_unique<Program>(commands[i].path, commands[i].arguments, homes[i]->path(), *displays[i]));
        measured.push_back(programs.back().get());
    }
    wait(5000);
    // One open and close, so whatever the panel starts has had its chance to stop again. The
    // measurement starts once the one-off work after a close is over (the panel stays warm for
    // 10 s, Qt's idle worker threads end after 30 s): what is left is the cost of every minute
    // at rest.
    movePointer(screen.width() / 2, 5);
    wait(1500);
    movePointer(100, screen.height() - 100);
    wait(35000);

    const Span span(measured);
    wait(seconds * 1000);
    const auto figures = span.end();
    std::vector<Figures> out;
    for (size_t i = 0; i < commands.size(); ++i) {
        if (!figures[i]) {
            std::printf("%s: %s did not keep running\n", state, qPrintable(commands[i].path));
            return std::nullopt;
        }
        out.push_back(*figures[i]);
    }
    return out;
}

// Orvinta and the bare window at rest; false when either did not run.
bool atRest(const QString& program, const char* state, int seconds, int& status)
{
    const QByteArray label = QByteArray("idle, ") + state;
    const auto figures = restTogether(label.constData(), { { program, {} }, { BASELINE_PROGRAM, {} } }, seconds);
    if (!figures)
        return false;
    const Figures& o = (*figures)[0];
    const Figures& b = (*figures)[1];
    const double above = o.cpuPercent - b.cpuPercent;
    std::printf("idle, %s: %.3f %% of one core with child processes, bare window %.3f %%: %+.3f %% (limit +%.2f %%); "
                "per 30 s %.0f wake-ups and %.0f X round trips, bare window %.0f and %.0f\n",
        state, o.cpuPercent, b.cpuPercent, above, kLimitPercent, o.wakeUpsPer30s, o.roundTripsPer30s, b.wakeUpsPer30s,
        b.roundTripsPer30s);
    std::fflush(stdout);
    if (above > kLimitPercent)
        status = 1;
    return true;
}

// The overlay with a countdown running beside itself at rest and the bare window; false when one
// did not run.
bool countdownRunning(const QString& timersBench, int seconds)
{
    const char* state = "countdown running, panel closed";
    const auto figures = restTogether(state,
        { { timersBench, { "hold", "countdown" } }, { timersBench, { "hold", "rest" } }, { BASELINE_PROGRAM, {} } },
        seconds);
    if (!figures)
        return false;
    const Figures& running = (*figures)[0];
    const Figures& rest = (*figures)[1];
    const Figures& bare = (*figures)[2];
    std::printf("%s: %.3f %% of one core, the overlay at rest %.3f %%: %+.3f %%, bare window %.3f %%; per 30 s "
                "%.0f wake-ups, %.0f X requests and %.0f replies, at rest %.0f, %.0f and %.0f, bare window %.0f, %.0f "
                "and %.0f\n",
        state, running.cpuPercent, rest.cpuPercent, running.cpuPercent - rest.cpuPercent, bare.cpuPercent,
        running.wakeUpsPer30s, running.requestsPer30s, running.repliesPer30s, rest.wakeUpsPer30s, rest.requestsPer30s,
        rest.repliesPer30s, bare.wakeUpsPer30s, bare.requestsPer30s, bare.repliesPer30s);
    std::fflush(stdout);
    return true;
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

    const QString program = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(ORVINTA_PROGRAM);
    const QString timersBench = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral(TIMERS_BENCH);
    int status = 0;
    if (!atRest(program, "no player", seconds, status))
        status = 1;
    FakeMprisPlayer player(bus, "benchplayer");
    player.setTrack("Resting Track", "Bench", "Idle", 240000000);
    player.setPosition(61000000);
    player.setPlaybackStatus("Paused");
    if (!atRest(program, "a paused player", seconds, status))
        status = 1;
    if (!countdownRunning(timersBench, seconds))
        status = 1;
    return status;
}

// Starts Orvinta and the bare baseline window on one private Xvfb and compares the time from process
// start to the first pixel of the pill on the screen, as another client polling the root window's
// pixel at the top centre every millisecond sees it, and the resident memory once started. The two
// take turns in alternating order (Orvinta first in one round, the baseline first in the next),
// each after a pause that lets the previous process's exit settle, so neither always follows the
// other's shutdown. Then the memory again with the links tab on, whose web engine must cost
// nothing until a page is shown. Last, the memory and threads a program keeps once every tab has
// been opened and the panel closed again, against the same bare window.
// Usage: startup_bench [rounds]. Exits 1 when the start-up ratio is above 1.2, a memory ratio
// after start above 1.3 (1.5 with the links tab on) or the every-tab memory ratio above 3.5.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

namespace {

constexpr double kStartLimit = 1.2;
constexpr double kMemoryLimit = 1.3;
constexpr double kLinksMemoryLimit = 1.5;
constexpr double kEveryTabLimit = 3.5;
// The root window's colour while nothing covers it: neither the pill nor the bare window uses it.
constexpr uint32_t kBackground = 0x3366cc;
// What both draw at the top centre of the screen.
constexpr uint32_t kPillColour = 0x000000;
constexpr int kPollUs = 1000;
// Steps through the tabs: more steps than there are tabs, so each is shown at least once.
constexpr int kTabSteps = 40;
constexpr int kTabStepMs = 400;
// After the panel closes: its closing animation ends and what a hidden tool lets go is given back.
constexpr int kAfterCloseMs = 5000;
constexpr int kSettleMs = 1000;
// A settled home: the one-time first-run tour, which opens the panel 1.2 s after the very first
// start, is behind it, as it is at every later login. The links tab is off by default.
const QByteArray kSettled = "{\"onboarding_done\": true}\n";
const QByteArray kLinksTabOn = "{\"onboarding_done\": true, \"disabled_tabs\": \"\"}\n";
// Between one process's exit and the next start: the X server, the compositor and the session bus
// finish with the window and connections that went away.
constexpr int kQuietMs = 500;

struct Sample {
    double startMs = 0;
    double rssKiB = 0;
};

// A number field of /proc/PID/status ("VmRSS:", "Threads:").
double statusField(qint64 pid, const QByteArray& field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field)) {
            const QByteArray digits = line.mid(field.size()).trimmed().split(' ').value(0);
            long value = 0;
            std::from_chars(digits.data(), digits.data() + digits.size(), value);
            return static_cast<double>(value);
        }
    }
    return 0;
}

double residentKiB(qint64 pid)
{
    return statusField(pid, "VmRSS:");
}

// Starts a private session bus, as every desktop session has one, and returns its address, or empty.
// Without it, the first D-Bus client would launch a bus of its own and time that instead.
QString startSessionBus(QProcess& bus)
{
    bus.setStandardErrorFile(QProcess::nullDevice());
    bus.start(QStringLiteral("dbus-daemon"), { "--session", "--nofork", "--print-address=1" });
    if (!bus.waitForStarted(5000))
        return {};
    QByteArray address;
    while (!address.contains('\n') && bus.waitForReadyRead(5000))
        address += bus.readAllStandardOutput();
    return QString::fromUtf8(address).trimmed();
}

// Starts a private X server and returns its display name, or empty.
QString startXvfb(QProcess& xvfb)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    // Xvfb's chatter would otherwise fill a pipe nobody reads.
    xvfb.setStandardOutputFile(QProcess::nullDevice());
    xvfb.setStandardErrorFile(QProcess::nullDevice());
    xvfb.setChildProcessModifier([fds] { ::close(fds[0]); });
    // -noreset: as in a desktop session, the server is not reset (and its keymap compiled again)
    // each time its last client goes, which would weigh on whichever program starts next.
    xvfb.start(QStringLiteral("Xvfb"), { "-displayfd", QString::number(fds[1]), "-screen", "0", "1440x900x24",
                                            "-nolisten", "tcp", "-noreset" });
    ::close(fds[1]);
    char buffer[16] = {};
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer - 1);
    ::close(fds[0]);
    if (n <= 0)
        return {};
    return ":" + QString::fromLatin1(buffer, n).trimmed();
}

// The environment of a program started in home with its settings; empty when they cannot be written.
std::optional<QProcessEnvironment> environment(
    const QTemporaryDir& home, const QString& display, const QString& bus, const QByteArray& settingsJson)
{
    QDir(home.path()).mkpath(".config/Orvinta");
    QFile settings(home.path() + "/.config/Orvinta/settings.json");
    if (!settings.open(QIODevice::WriteOnly) || settings.write(settingsJson) <= 0)
        return std::nullopt;
    settings.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.path() + "/.config");
    env.insert("XDG_DATA_HOME", home.path() + "/.local/share");
    env.insert("XDG_CACHE_HOME", home.path() + "/.cache");
    env.insert("DISPLAY", display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DBUS_SESSION_BUS_ADDRESS", bus);
    return env;
}

// The pixel at the top centre of the screen, read by a client of its own as any other program
// would see it, over a root window painted in kBackground.
class TopCentrePixel {
public:
    explicit TopCentrePixel(const QString& display)
        : m_c(xcb_connect(display.toLocal8Bit().constData(), nullptr))
    {
        if (xcb_connection_has_error(m_c))
            return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        m_root = screen->root;
        m_x = int16_t(screen->width_in_pixels / 2);
        xcb_change_window_attributes(m_c, m_root, XCB_CW_BACK_PIXEL, &kBackground);
        xcb_clear_area(m_c, 0, m_root, 0, 0, 0, 0);
        m_ok = read() == kBackground;
    }
    ~TopCentrePixel() { xcb_disconnect(m_c); }

    bool isValid() const { return m_ok; }

    std::optional<uint32_t> read() const
    {
        xcb_get_image_reply_t* image = xcb_get_image_reply(
            m_c, xcb_get_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, m_x, m_y, 1, 1, ~0u), nullptr);
        if (!image)
            return std::nullopt;
        std::optional<uint32_t> pixel;
        if (xcb_get_image_data_length(image) >= 4)
            pixel = *reinterpret_cast<const uint32_t*>(xcb_get_image_data(image)) & 0xffffff;
        std::free(image);
        return pixel;
    }

private:
    xcb_connection_t* m_c;
    xcb_window_t m_root = XCB_NONE;
    int16_t m_x = 0;
    const int16_t m_y = 4;
    bool m_ok = false;
};

TopCentrePixel* g_pixel = nullptr;

// Starts program and returns the milliseconds until the pill's colour shows at the top centre of
// the screen, polled every millisecond; none when it does not within 20 s.
std::optional<double> startAndWaitForFrame(QProcess& process, const QString& program, const QProcessEnvironment& env)
{
    // The last program's window has gone from the screen.
    for (int i = 0; i < 2000 && g_pixel->read() != kBackground; ++i)
        ::usleep(kPollUs);
    process.setProcessEnvironment(env);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    process.start(program, {});
    for (int polls = 0; g_pixel->read() != kPillColour; ++polls) {
        if (clock.elapsed() > 20000 || (polls % 100 == 0 && process.waitForFinished(0)))
            return std::nullopt;
        ::usleep(kPollUs);
    }
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

void stop(QProcess& process)
{
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(2000);
    }
    QThread::msleep(kQuietMs);
}

std::optional<Sample> measure(
    const QString& program, const QString& display, const QString& bus, const QByteArray& settingsJson = kSettled)
{
    QTemporaryDir home;
    const std::optional<QProcessEnvironment> env = environment(home, display, bus, settingsJson);
    if (!env)
        return std::nullopt;
    QProcess process;
    const std::optional<double> startMs = startAndWaitForFrame(process, program, *env);
    if (!startMs)
        return std::nullopt;
    Sample sample;
    sample.startMs = *startMs;
    QThread::msleep(kSettleMs);
    sample.rssKiB = residentKiB(process.processId());
    stop(process);
    return sample;
}

// Presses keys on the X server (xdotool through XTest), into the window that has the keyboard.
bool pressKeys(const QString& display, const QStringList& keys)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    QProcess xdotool;
    xdotool.setProcessEnvironment(env);
    xdotool.start(QStringLiteral("xdotool"), QStringList { "key", "--clearmodifiers" } + keys);
    return xdotool.waitForFinished(10000) && xdotool.exitCode() == 0;
}

struct EveryTab {
    double rssKiB = 0;
    double threads = 0;
};

// Starts Orvinta, opens its panel as a second launch does, shows every tab in turn with the
// "Next tab" key, closes the panel with Escape and reads what the program holds a while later.
std::optional<EveryTab> everyTabOnce(const QString& display, const QString& bus)
{
    QTemporaryDir home;
    const std::optional<QProcessEnvironment> env = environment(home, display, bus, kSettled);
    if (!env)
        return std::nullopt;
    QProcess process;
    if (!startAndWaitForFrame(process, ORVINTA_PROGRAM, *env))
        return std::nullopt;
    QThread::msleep(kSettleMs);
    QProcess second;
    second.setProcessEnvironment(*env);
    second.setStandardErrorFile(QProcess::nullDevice());
    second.start(ORVINTA_PROGRAM, {});
    if (!second.waitForFinished(10000) || second.exitCode() != 0) {
        stop(process);
        return std::nullopt;
    }
    QThread::msleep(kSettleMs);
    for (int i = 0; i < kTabSteps; ++i) {
        if (!pressKeys(display, { "ctrl+bracketright" })) {
            stop(process);
            return std::nullopt;
        }
        QThread::msleep(kTabStepMs);
    }
    pressKeys(display, { "Escape" });
    QThread::msleep(kAfterCloseMs);
    EveryTab held;
    held.rssKiB = residentKiB(process.processId());
    held.threads = statusField(process.processId(), "Threads:");
    stop(process);
    return held;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Resident memory after start with the links tab on, against the bare window measured in the
// same run; prints the figures and says whether the ratio is within the limit.
std::optional<bool> linksTabOn(const QString& display, const QString& bus, int rounds)
{
    std::vector<double> orvintaStart, baselineStart, orvintaRss, baselineRss;
    for (int i = 0; i < rounds; ++i) {
        std::optional<Sample> b, o;
        if (i % 2 == 0) {
            o = measure(ORVINTA_PROGRAM, display, bus, kLinksTabOn);
            b = measure(BASELINE_PROGRAM, display, bus);
        } else {
            b = measure(BASELINE_PROGRAM, display, bus);
            o = measure(ORVINTA_PROGRAM, display, bus, kLinksTabOn);
        }
        if (!b || !o)
            return std::nullopt;
        baselineStart.push_back(b->startMs);
        baselineRss.push_back(b->rssKiB);
        orvintaStart.push_back(o->startMs);
        orvintaRss.push_back(o->rssKiB);
    }
    const double rssRatio = median(orvintaRss) / median(baselineRss);
    std::printf("links tab on, start to the first pixel on the screen: orvinta %.1f ms, baseline %.1f ms, ratio %.2f\n",
        median(orvintaStart), median(baselineStart), median(orvintaStart) / median(baselineStart));
    std::printf("links tab on, resident memory after start: orvinta %.0f KiB, baseline %.0f KiB, ratio %.2f (limit %.1f)\n",
        median(orvintaRss), median(baselineRss), rssRatio, kLinksMemoryLimit);
    return rssRatio <= kLinksMemoryLimit;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int rounds = 24;
    if (argc > 1) {
        const char* s = argv[1];
        std::from_chars(s, s + std::strlen(s), rounds);
        rounds = std::clamp(rounds, 1, 100);
    }
    QProcess xvfb;
    const QString display = startXvfb(xvfb);
    if (display.isEmpty()) {
        std::fprintf(stderr, "could not start Xvfb\n");
        return 2;
    }
    TopCentrePixel pixel(display);
    if (!pixel.isValid()) {
        std::fprintf(stderr, "could not read the screen's pixels\n");
        xvfb.kill();
        return 2;
    }
    g_pixel = &pixel;
    QProcess busProcess;
    const QString bus = startSessionBus(busProcess);
    if (bus.isEmpty()) {
        std::fprintf(stderr, "could not start a session bus\n");
        xvfb.kill();
        return 2;
    }

    std::vector<double> orvintaStart, baselineStart, orvintaRss, baselineRss;
    // A first run of each warms the file cache, so every measured run starts alike.
    measure(ORVINTA_PROGRAM, display, bus);
    measure(BASELINE_PROGRAM, display, bus);
    for (int i = 0; i < rounds; ++i) {
        std::optional<Sample> b, o;
        if (i % 2 == 0) {
            o = measure(ORVINTA_PROGRAM, display, bus);
            b = measure(BASELINE_PROGRAM, display, bus);
        } else {
            b = measure(BASELINE_PROGRAM, display, bus);
            o = measure(ORVINTA_PROGRAM, display, bus);
        }
        if (!b || !o) {
            std::fprintf(stderr, "a program did not show its first pixel\n");
            xvfb.kill();
            busProcess.kill();
            return 2;
        }
        baselineStart.push_back(b->startMs);
        baselineRss.push_back(b->rssKiB);
        orvintaStart.push_back(o->startMs);
        orvintaRss.push_back(o->rssKiB);
    }
    const std::optional<bool> linksWithin = linksTabOn(display, bus, rounds);
    std::vector<double> everyTabRss, everyTabThreads;
    for (int i = 0; i < std::max(1, rounds / 4); ++i) {
        if (const std::optional<EveryTab> held = everyTabOnce(display, bus)) {
            everyTabRss.push_back(held->rssKiB);
            everyTabThreads.push_back(held->threads);
        }
    }
    busProcess.terminate();
    busProcess.waitForFinished(3000);
    xvfb.terminate();
    xvfb.waitForFinished(3000);
    if (!linksWithin) {
        std::fprintf(stderr, "a program did not show its first pixel\n");
        return 2;
    }
    if (everyTabRss.empty()) {
        std::fprintf(stderr, "could not step through the tabs (is xdotool installed?)\n");
        return 2;
    }

    const double startRatio = median(orvintaStart) / median(baselineStart);
    const double rssRatio = median(orvintaRss) / median(baselineRss);
    std::printf("rounds: %d in alternating order (medians)\n", rounds);
    std::printf("start to the first pixel on the screen: orvinta %.1f ms, baseline %.1f ms, ratio %.2f (limit %.1f)\n",
        median(orvintaStart), median(baselineStart), startRatio, kStartLimit);
    std::printf("resident memory after start: orvinta %.0f KiB, baseline %.0f KiB, ratio %.2f (limit %.1f)\n",
        median(orvintaRss), median(baselineRss), rssRatio, kMemoryLimit);
    const double everyTabRatio = median(everyTabRss) / median(baselineRss);
    std::printf("every tab opened once, panel closed: orvinta %.0f KiB and %.0f threads, baseline %.0f KiB, "
                "ratio %.2f (limit %.1f)\n",
        median(everyTabRss), median(everyTabThreads), median(baselineRss), everyTabRatio, kEveryTabLimit);
    return startRatio <= kStartLimit && rssRatio <= kMemoryLimit && *linksWithin && everyTabRatio <= kEveryTabLimit
        ? 0
        : 1;
}

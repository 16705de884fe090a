// The real program on a user's worst day, one kind of hostile input at a time but everywhere at
// once: every file it reads is a pipe, a link to /dev/zero, 64 GB of holes, nested past any
// parser's depth or a pixel bomb; or every web service it talks to hangs, crawls, floods or
// answers in a shape nobody asked for; or its session bus stops. It visits every tab, does what
// reads files, and opens the settings, and through it all it stays alive, keeps answering the
// window manager, reports no stall of its main thread, keeps its memory and quits within 5 s.
#include "RunningProgram.h"
#include "app/TabCatalog.h"
#include "support/DBusSession.h"
#include "support/GnomeKeyring.h"
#include "support/HostileHome.h"
#include "support/HostilePeer.h"
#include "support/LoopbackHttpServer.h"
#include "support/ResidentMemory.h"
#include "support/TestEnvironment.h"
#include "support/X11Driver.h"
#include "support/fakes/FakeGeoClue.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QUrl>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <sys/types.h>
#include <xcb/xcb.h>

namespace {

using testing::orvinta::HostilePeer;
using testing::orvinta::waitUntil;
using testing::orvinta::X11Driver;
namespace hostile = testing::orvinta::hostile;

// The backstop's 5 s, and a second for a loaded machine.
constexpr int kQuitMs = 6000;
// What the backstop says when it, not the program's own way out, ends the program: a quit that
// waited for a stopped bus (or anything else) until then.
constexpr const char* kBackstopLines[] = { "Orvinta: quitting did not end in time", "Orvinta: the main thread does not answer" };
// Far above what the program needs with every tab built, far below what an unbounded read of a
// stream or a picture takes.
constexpr qint64 kMemoryBoundKb = 600 * 1024;
// A main thread that does not answer the window manager this long is stuck, not slow; one that
// does not come back within the second bound is held for good.
constexpr int kAnswerMs = 10000;
constexpr int kComeBackMs = 30000;
// A main thread a rescue let go answers within this; how many places one stall names at most.
constexpr int kRescuedMs = 3000;
constexpr int kStallsNamed = 6;
// Past this, a walk that met a program holding its main thread stops where it is: the test's
// time is 300 s.
constexpr int kWalkBudgetMs = 150000;
// How long each tab stays in view: long enough for what it reads in the background to come back.
constexpr int kDwellMs = 600;
const QByteArray kStallLine = "Orvinta: the main thread stalled";

// Where the panel shows what the actions aim at, on the test's 1440 × 900 screen at the panel's
// usual size: the assistant's send button, the first tab's launchers (its "Editor" once scrolled
// to the end), the clipboard tab's first card, the Google panel's "Choose key file…".
constexpr QPoint kAskSend { 1006, 212 };
constexpr QPoint kHomeLaunchers { 720, 150 };
constexpr QPoint kEditorLauncher { 836, 155 };
constexpr QPoint kFirstClip { 482, 158 };
constexpr QPoint kChooseKeyFile { 468, 167 };
constexpr int kWheelDown = 5;
constexpr uint32_t kSpace = 0x20, kComma = 0x2c, kBracketLeft = 0x5b, kBracketRight = 0x5d, kReturn = 0xff0d;

// The key file a user picks in the Google panel's file chooser: one of the table's files.
const QString kKeyFile = QStringLiteral("Documents/service-account.json");

// Every web service the walk reaches: the setting (or, in capitals, the environment variable)
// that sends it to a peer on this machine, and a path it asks for there, if it always does. Each
// has a peer of its own, as each has a host of its own: a peer that hangs holds that service's
// connections, not the others'. A peer row that no longer reaches one (a setting renamed, a tab
// that asks later) says so.
const struct Service {
    const char* address;
    QByteArray path;
    const char* name;
} kServices[] = {
    { "ask_model_url", "/api/chat", "the assistant's model server" },
    { "weather_base_url", "/v1/forecast", "the weather" },
    { "geocode_base_url", "/reverse", "the weather's place names" },
    { "stocks_base_url", "/v8/finance/chart/AAPL", "the stocks" },
    { "rates_primary_base_url", "/v6/latest/USD", "the exchange rates" },
    // Asked only when the first source fails.
    { "rates_fallback_base_url", {}, "the exchange rates' second source" },
    { "openrouter_base_url", "/api/v1/key", "OpenRouter" },
    { "datafast_base_url", "/api/v1/analytics/overview", "DataFast" },
    { "ORVINTA_MOCK_REVENUE", "/v1/charges", "the revenue" },
};

bool isEnvironment(const char* address) { return QByteArray(address).startsWith("ORVINTA_"); }

// The model server's list of models: the assistant's tab stays, and a question meets the manner.
const QByteArray kModels = R"({"models":[{"name":"tiny:latest","model":"tiny:latest"}]})";

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The most memory the process has held, from the kernel's count.
qint64 peakMemoryKb(qint64 pid)
{
    const QByteArray status = fileBytes(QStringLiteral("/proc/%1/status").arg(pid));
    const QRegularExpressionMatch m = QRegularExpression(R"(VmHWM:\s+(\d+) kB)").match(QString::fromLatin1(status));
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

// Where the main thread of pid is, as gdb reads it: what a failure names so the stuck place is
// known without running the test again.
QString mainThreadStack(qint64 pid)
{
    QProcess gdb;
    gdb.start("gdb", { "-p", QString::number(pid), "-batch", "-ex", "thread apply 1 bt 25" });
    if (!gdb.waitForStarted(5000))
        return QStringLiteral("(no gdb to say where the main thread is)");
    if (!gdb.waitForFinished(120000))
        gdb.kill();
    QStringList frames;
    for (const QByteArray& line : gdb.readAllStandardOutput().split('\n'))
        if (line.startsWith('#'))
            frames << QString::fromUtf8(line).simplified();
    return frames.isEmpty() ? QStringLiteral("(gdb could not read the main thread)") : frames.join('\n');
}

// Every setting that sends a web service to its peer, the files the settings name, and a user
// past the first run who allowed the calendars, the location and every tab, on the assistant's
// tab with a question typed. Analytics asks DataFast (with a key) when the peers are hostile,
// and reads Google's key file when the files are.
QJsonObject settingsFor(const QString& home, const std::function<QUrl(const char*)>& peer, bool peers)
{
    QJsonObject settings = hostile::settingsNamingFiles(home);
    for (const Service& service : kServices)
        if (!isEnvironment(service.address))
            settings.insert(service.address, peer(service.address).toString());
    const QJsonObject rest {
        { "onboarding_done", true },
        { "calendar_events_access", true },
        { "calendar_reminders_access", true },
        { "location_granted", true },
        { "disabled_tabs", "" },
        { "selected_tab", "ask" },
        { "ask_draft", "Tell me a long story" },
        { "stock_symbols", "AAPL,MSFT" },
        { "analytics_provider", peers ? "datafast" : "google" },
        { "prompter_script", "Good morning. This is the teleprompter's script.\nLine two." },
    };
    for (auto it = rest.begin(); it != rest.end(); ++it)
        settings.insert(it.key(), it.value());
    return settings;
}

// The keys of the services that ask only with one, in the keyring the program reads.
bool storeKeys()
{
    for (const char* account : { "openrouter_ai", "datafast" }) {
        QProcess tool;
        tool.start("secret-tool", { "store", "--label=" + QString::fromLatin1(account), "xdg:schema", "com.orvinta.Keychain",
                                      "service", "com.orvinta.keys", "account", account });
        if (!tool.waitForStarted(5000))
            return false;
        tool.write("test-key");
        tool.closeWriteChannel();
        if (!tool.waitForFinished(10000) || tool.exitCode() != 0)
            return false;
    }
    return true;
}

// The tab `steps` places from `from` in the tab bar's order (every tab on), as the shortcuts move.
int stepsBetween(const QString& from, const QString& to)
{
    QStringList ids;
    for (const NotchTab& tab : TabCatalog::all())
        ids << tab.id;
    return int(ids.indexOf(to) - ids.indexOf(from));
}

// The program launched as a user starts it (under `wrapper`, strace say, when given), and a user
// at the X server who opens its panel, walks its tabs and does what reads files, noting each place
// where it stops answering.
class Session {
public:
    Session(const QString& errors, const QStringList& wrapper = {})
        : m_errors(errors)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ORVINTA_REPORT_FIRST_FRAME", "1");
        env.insert("ORVINTA_REPORT_STALLS", "1");
        m_process.setProcessEnvironment(env);
        m_process.setStandardErrorFile(errors);
        const QString program = testing::orvinta::binaryDir() + "/src/shell/orvinta";
        m_wrapped = !wrapper.isEmpty();
        if (!m_wrapped)
            m_process.start(program, {});
        else
            m_process.start(wrapper.first(), wrapper.mid(1) + QStringList { program });
        m_launched.start();
    }
    ~Session()
    {
        if (m_process.state() != QProcess::NotRunning) {
            if (m_pid > 0)
                ::kill(pid_t(m_pid), SIGKILL);
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // The first frame, and the program's window on screen.
    bool start()
    {
        const bool shown = waitUntil([&] { return (m_output += m_process.readAllStandardOutput()).contains("first-frame"); }, 30000);
        m_pid = programPid();
        if (!shown)
            return false;
        if (!waitUntil([&] { return !windows().isEmpty(); }, 10000))
            return false;
        m_pill = windows().constFirst();
        m_closed = int(windows().size());
        return true;
    }

    // What lets a main thread held by the home's files go on (the other end of its pipes), so
    // that a walk goes on to the next place that holds it.
    void setRescue(std::function<void()> rescue) { m_rescue = std::move(rescue); }
    qint64 pid() const { return m_pid; }
    QProcess& process() { return m_process; }
    // Where the program stopped answering or ended, in order; empty while all is well.
    const QStringList& problems() const { return m_problems; }

    // Whether the program has handled everything sent to it so far. When it has not, it notes
    // where the main thread is and waits a while for it to come back, so that one run finds
    // every place that holds it for a time; a program that does not come back is left.
    bool answers(const QString& doing)
    {
        if (m_gone)
            return false;
        if (m_process.state() != QProcess::Running || !alive()) {
            waitUntil([&] { return m_process.state() == QProcess::NotRunning; }, 5000);
            const QString how = m_process.exitStatus() == QProcess::CrashExit
                ? QStringLiteral("ended by signal %1").arg(m_process.exitCode())
                : QStringLiteral("ended with status %1").arg(m_process.exitCode());
            note(how + " while " + doing + "; the last it said: " + QString::fromUtf8(fileBytes(m_errors).right(2000)));
            m_gone = true;
            return false;
        }
        if (testing::orvinta::caughtUp(m_pill, kAnswerMs))
            return true;
        // Each place that holds it in turn, as long as a rescue lets it go on to the next one.
        for (int stall = 0; stall < kStallsNamed; ++stall) {
            note("no answer to the window manager while " + doing + ", main thread at:\n" + mainThreadStack(m_pid));
            if (!m_rescue)
                break;
            m_rescue();
            if (testing::orvinta::caughtUp(m_pill, kRescuedMs))
                return true;
        }
        // Within the test's time, what is left of the walk is given up.
        m_gone = m_launched.elapsed() > kWalkBudgetMs || !testing::orvinta::caughtUp(m_pill, kComeBackMs);
        if (m_gone)
            note("no answer " + QString::number(kComeBackMs / 1000) + " s later: the walk stops there");
        return !m_gone;
    }
    bool dwell(const QString& doing)
    {
        waitUntil([] { return false; }, kDwellMs);
        return answers(doing);
    }
    // The panel open, by its shortcut if it closed.
    bool open(const QString& doing)
    {
        if (!answers(doing))
            return false;
        if (isOpen())
            return true;
        m_hand.key(kSpace, X11Driver::Control | X11Driver::Alt);
        if (waitUntil([&] { return isOpen(); }, 10000))
            return answers(doing);
        note("the panel did not open while " + doing);
        m_gone = true;
        return false;
    }
    // Moves `steps` tabs on (back when negative), staying a moment on each.
    void walk(int steps, const QString& doing)
    {
        for (int i = 0; i < std::abs(steps) && open(doing); ++i) {
            m_hand.key(steps > 0 ? kBracketRight : kBracketLeft, X11Driver::Control);
            dwell(QStringLiteral("%1, tab %2 of %3").arg(doing).arg(i + 1).arg(std::abs(steps)));
        }
    }
    void click(const QPoint& at, const QString& doing)
    {
        if (!open(doing))
            return;
        // The panel settles (a tab fades in) before a hand aims at it.
        waitUntil([] { return false; }, 500);
        m_hand.glideTo(at, 6);
        waitUntil([] { return false; }, 300);
        m_hand.click(at);
        dwell(doing);
    }
    // Turns the wheel over a part of the panel until it has scrolled to its end.
    void scrollDown(const QPoint& over, const QString& doing)
    {
        if (!open(doing))
            return;
        m_hand.glideTo(over, 6);
        for (int i = 0; i < 8; ++i) {
            m_hand.press(kWheelDown);
            m_hand.release(kWheelDown);
        }
        dwell(doing);
    }
    // Clicks until what the click is for has happened, a few times at most; notes when it never does.
    bool clickUntil(const QPoint& at, const QString& doing, const std::function<bool()>& happened)
    {
        for (int i = 0; i < 3; ++i) {
            click(at, doing);
            if (m_gone)
                return false;
            if (waitUntil(happened, 5000))
                return true;
        }
        note("nothing came of " + doing);
        return false;
    }
    // Whether a window titled `title` is on screen (a dialog).
    bool shows(const QString& title)
    {
        const QList<X11Driver::TopLevel> all = m_hand.topLevels();
        return std::any_of(all.begin(), all.end(), [&](const X11Driver::TopLevel& w) { return w.title == title; });
    }
    void key(uint32_t keysym, int modifiers, const QString& doing)
    {
        if (!answers(doing))
            return;
        m_hand.key(keysym, modifiers);
        dwell(doing);
    }
    void type(const QString& text, const QString& doing)
    {
        if (!answers(doing))
            return;
        m_hand.type(text);
        dwell(doing);
    }

private:
    // Said at once too, so that a test ended by its time limit still tells.
    void note(const QString& problem)
    {
        m_problems << problem;
        std::fprintf(stderr, "%s\n", qPrintable(problem));
    }
    QList<xcb_window_t> windows() { return testing::orvinta::shownWindows(m_hand.connection(), m_pid); }
    // The closed overlay shows the pill alone; the open panel adds a window.
    bool isOpen() { return int(windows().size()) > m_closed; }
    // The program itself, not the wrapper that started it.
    qint64 programPid()
    {
        const qint64 launched = m_process.processId();
        if (!m_wrapped)
            return launched;
        const QByteArray children = fileBytes(QStringLiteral("/proc/%1/task/%1/children").arg(launched)).trimmed();
        return children.isEmpty() ? launched : children.split(' ').constFirst().toLongLong();
    }
    // Running, and not a zombie waiting for its parent.
    bool alive()
    {
        const QByteArray stat = fileBytes(QStringLiteral("/proc/%1/stat").arg(m_pid));
        return !stat.isEmpty() && stat.mid(stat.lastIndexOf(')') + 2, 1) != "Z";
    }

    QString m_errors;
    QProcess m_process;
    QElapsedTimer m_launched;
    X11Driver m_hand;
    qint64 m_pid = 0;
    xcb_window_t m_pill = 0;
    int m_closed = 0;
    QByteArray m_output;
    bool m_wrapped = false;
    std::function<void()> m_rescue;
    QStringList m_problems;
    bool m_gone = false;
};

// Everything a user does that reads a file or asks a peer, from the assistant's tab the panel
// opens on: the question sent (until `asked` says the model server has it), every tab in turn,
// a clip copied on the clipboard tab, Google's key file picked on the analytics tab (when asked
// to), and the settings' general page.
void visitEverything(Session& session, const QString& home, bool pickKeyFile, const std::function<bool()>& asked)
{
    if (!session.open("opening the panel"))
        return;
    session.clickUntil(kAskSend, "asking the model server", asked);
    // Back from the assistant's tab to the clipboard's, a clip copied there.
    session.walk(stepsBetween("ask", "clipboard"), "walking to the clipboard");
    session.click(kFirstClip, "copying the picture clip");
    session.walk(stepsBetween("clipboard", "analytics"), "walking to the analytics");
    if (pickKeyFile) {
        const auto chooserShown = [&] { return session.shows("Choose key file"); };
        if (session.clickUntil(kChooseKeyFile, "opening Google's key file chooser", chooserShown)) {
            session.type(home + '/' + kKeyFile, "typing the key file's name");
            session.key(kReturn, 0, "reading the chosen key file");
        }
    }
    // On to the first tab, whose launchers (below its fold) read the default applications.
    session.walk(stepsBetween("analytics", "home"), "walking to the first tab");
    session.scrollDown(kHomeLaunchers, "scrolling down the first tab");
    session.click(kEditorLauncher, "asking for the text editor");
    // On round the others, back to the assistant's tab.
    session.walk(-1, "walking past the first tab");
    session.walk(stepsBetween(TabCatalog::all().constLast().id, "ask"), "walking from the last tab");
    if (session.open("opening the settings"))
        session.key(kComma, X11Driver::Control, "opening the settings");
    // What the program does in the background meanwhile: scans, refreshes, answers on their way.
    for (int i = 0; i < 5; ++i)
        session.dwell("at rest with the settings open");
}

enum class Bus { Running, StoppedAtStart, StoppedAtQuit };

struct Row {
    const char* name;
    // Every file the program reads is of this kind.
    hostile::Kind files;
    // The files that name others (the clipboard history, the clips' desktop entries) too: what
    // they name is then never reached.
    bool namingFilesToo;
    // Every web service answers in this manner; otherwise they answer at once with nothing.
    std::optional<HostilePeer::Manner> peers;
    Bus bus;
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

using Kind = hostile::Kind;
using Manner = HostilePeer::Manner;

const Row kRows[] = {
    { "pipe", Kind::Pipe, false, std::nullopt, Bus::Running },
    { "pipe_naming_files_too", Kind::Pipe, true, std::nullopt, Bus::Running },
    { "link_to_dev_zero", Kind::LinkToDevZero, false, std::nullopt, Bus::Running },
    { "link_to_dev_zero_naming_files_too", Kind::LinkToDevZero, true, std::nullopt, Bus::Running },
    { "sparse_64_gb", Kind::Sparse, false, std::nullopt, Bus::Running },
    { "sparse_64_gb_naming_files_too", Kind::Sparse, true, std::nullopt, Bus::Running },
    { "deep_nesting", Kind::DeepNesting, true, std::nullopt, Bus::Running },
    { "pixel_bomb", Kind::PixelBomb, false, std::nullopt, Bus::Running },
    { "peers_silent", Kind::Ordinary, false, Manner::Silent, Bus::Running },
    { "peers_trickling", Kind::Ordinary, false, Manner::Trickle, Bus::Running },
    { "peers_flooding", Kind::Ordinary, false, Manner::Flood, Bus::Running },
    { "peers_wrong_shape", Kind::Ordinary, false, Manner::WrongShape, Bus::Running },
    { "bus_stopped_at_start", Kind::Ordinary, false, std::nullopt, Bus::StoppedAtStart },
    { "bus_stopped_at_quit", Kind::Ordinary, false, std::nullopt, Bus::StoppedAtQuit },
};

// The private session bus, standing in for the system bus too; stopped when the test asks, and
// let go again whatever the test's end.
class Buses {
public:
    Buses() { qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_bus.address().toUtf8()); }
    ~Buses() { resume(); }
    testing::orvinta::DBusSession& session() { return m_bus; }
    bool stop() { return m_bus.isRunning() && ::kill(pid_t(m_bus.processId()), SIGSTOP) == 0; }
    void resume()
    {
        if (m_bus.isRunning())
            ::kill(pid_t(m_bus.processId()), SIGCONT);
    }

private:
    testing::orvinta::DBusSession m_bus;
};

// The web services' peers: hostile ones, one per service (with the keyring the keys are read
// from and the location the weather is asked for), or one for all that answers at once that
// there is nothing.
class Peers {
public:
    Peers(std::optional<Manner> manner, testing::orvinta::DBusSession& bus)
    {
        if (!manner) {
            m_quiet.route("/api/tags", { 200, kModels, "application/json", 0, {} });
            m_ready = true;
        } else {
            for (const Service& service : kServices) {
                auto peer = std::make_unique<HostilePeer>(*manner, QList<HostilePeer::Exception> { { "/api/tags", kModels } });
                m_ready = m_ready && peer->isListening();
                m_hostile.emplace(service.address, std::move(peer));
            }
            m_keyring = std::make_unique<testing::orvinta::GnomeKeyring>(bus);
            m_location = std::make_unique<testing::orvinta::FakeGeoClue>(bus.connection("location"));
            m_location->fixOnStart = true;
            m_ready = m_ready && m_keyring->isRunning() && storeKeys() && m_location->start();
        }
        for (const Service& service : kServices)
            if (isEnvironment(service.address))
                qputenv(service.address, origin(service.address).toString().toUtf8());
    }

    bool ready() const { return m_ready; }
    QUrl origin(const char* address) const
    {
        const auto hostile = m_hostile.find(address);
        return hostile != m_hostile.end() ? hostile->second->origin() : QUrl(m_quiet.url("/")).adjusted(QUrl::RemovePath);
    }
    // Whether the service at address has asked for path.
    bool asked(const char* address, const QByteArray& path) const
    {
        const auto hostile = m_hostile.find(address);
        if (hostile != m_hostile.end())
            return hostile->second->paths().contains(path);
        const auto& requests = m_quiet.requests();
        return std::any_of(requests.begin(), requests.end(), [&](const auto& r) { return r.path == path; });
    }
    // The services that never asked their peer what they always ask.
    QStringList silent() const
    {
        QStringList silent;
        for (const Service& service : kServices) {
            const auto hostile = m_hostile.find(service.address);
            if (!service.path.isEmpty() && hostile != m_hostile.end() && !asked(service.address, service.path))
                silent << QString::fromLatin1(service.name);
        }
        return silent;
    }

private:
    testing::orvinta::LoopbackHttpServer m_quiet;
    std::map<QByteArray, std::unique_ptr<HostilePeer>> m_hostile;
    std::unique_ptr<testing::orvinta::GnomeKeyring> m_keyring;
    std::unique_ptr<testing::orvinta::FakeGeoClue> m_location;
    bool m_ready = true;
};

class HostileKindsX11Test : public ::testing::TestWithParam<Row> { };

} // namespace

TEST_P(HostileKindsX11Test, TheProgramStaysAliveAnsweringAndQuitsInTime)
{
    const Row& row = GetParam();
    const QString home = testing::orvinta::homeDir();
    Buses buses;
    ASSERT_TRUE(buses.session().isRunning());
    Peers peers(row.peers, buses.session());
    ASSERT_TRUE(peers.ready());
    const QString wrong = hostile::write(home, row.files, row.namingFilesToo);
    ASSERT_TRUE(wrong.isEmpty()) << wrong.toStdString();
    const auto origin = [&](const char* address) { return peers.origin(address); };
    ASSERT_TRUE(testing::orvinta::storeSettings(QJsonDocument(settingsFor(home, origin, row.peers.has_value())).toJson()));

    if (row.bus == Bus::StoppedAtStart) {
        ASSERT_TRUE(buses.stop());
    }
    const QString errors = home + "/errors.txt";
    Session session(errors);
    if (row.files == Kind::Pipe)
        session.setRescue([&] { hostile::openOtherEnds(home); });
    ASSERT_TRUE(session.start()) << "no first frame; it said: " << fileBytes(errors).toStdString()
                                              << "\nmain thread at:\n" << mainThreadStack(session.pid()).toStdString();

    const auto asked = [&] { return peers.asked("ask_model_url", "/api/chat"); };
    visitEverything(session, home, !row.peers, asked);
    EXPECT_TRUE(session.problems().isEmpty()) << session.problems().join("\n\n").toStdString();
    const qint64 peak = peakMemoryKb(session.pid());
    if (testing::orvinta::kResidentMemoryTellsWhatIsKept) {
        EXPECT_LT(peak, kMemoryBoundKb) << "peak memory " << peak / 1024 << " MB";
    }
    RecordProperty("peak_memory_mb", int(peak / 1024));

    if (row.bus == Bus::StoppedAtQuit) {
        ASSERT_TRUE(buses.stop());
    }
    ::kill(pid_t(session.pid()), SIGTERM);
    const bool ended = waitUntil([&] { return session.process().state() == QProcess::NotRunning; }, kQuitMs);
    EXPECT_TRUE(ended) << "still running " << kQuitMs << " ms after SIGTERM, main thread at:\n"
                       << mainThreadStack(session.pid()).toStdString();
    if (ended) {
        EXPECT_EQ(session.process().exitStatus(), QProcess::NormalExit) << "crashed at quit";
    }

    const QByteArray said = fileBytes(errors);
    for (const char* backstop : kBackstopLines)
        EXPECT_FALSE(said.contains(backstop)) << "the backstop ended the quit: " << said.mid(said.indexOf(backstop), 3000).toStdString();
    EXPECT_FALSE(said.contains(kStallLine)) << said.mid(said.indexOf(kStallLine), 3000).toStdString();
    if (row.peers) {
        EXPECT_TRUE(peers.silent().isEmpty()) << "never asked their peers: " << peers.silent().join(", ").toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, HostileKindsX11Test, ::testing::ValuesIn(kRows),
    [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

namespace {

// Files under the home that the libraries the program stands on read for their own ends, each
// with its reason: the kinds would test those libraries, not the program, which never names
// these files.
const struct {
    const char* pattern;
    const char* reason;
} kLibraryFiles[] = {
    { R"(^\.cache/fontconfig/|^\.fontconfig/|^\.config/fontconfig/|^\.fonts)", "fontconfig's caches and configuration" },
    { R"(^\.Xdefaults|^\.Xresources|^\.XCompose$|^\.config/XCompose$)", "Xlib's resources and compose table" },
    { R"(^\.icons/)", "the X cursor theme" },
    { R"(^\.pulse/|^\.config/pulse/|^runtime/pulse$)", "PulseAudio's client configuration and runtime folder" },
    { R"(^\.cache/gstreamer-1\.0/)", "GStreamer's plugin registry, for the media module" },
};

bool readByALibrary(const QString& path)
{
    for (const auto& library : kLibraryFiles)
        if (QRegularExpression(QString::fromLatin1(library.pattern)).match(path).hasMatch())
            return true;
    return false;
}

// The files below home that the traced program opened for reading or looked for, folders left out.
QSet<QString> filesOpened(const QString& trace, const QString& home)
{
    static const QRegularExpression open(R"re(open(?:at)?\((?:AT_FDCWD, )?"([^"]+)", ([A-Z_|]+))re");
    QSet<QString> files;
    for (const QByteArray& line : fileBytes(trace).split('\n')) {
        const QRegularExpressionMatch m = open.match(QString::fromUtf8(line));
        if (!m.hasMatch() || !m.captured(1).startsWith(home + '/'))
            continue;
        const QStringList flags = m.captured(2).split('|');
        if (flags.contains("O_DIRECTORY") || flags.contains("O_WRONLY") || flags.contains("O_RDWR") || flags.contains("O_CREAT"))
            continue;
        files << QDir::cleanPath(m.captured(1)).mid(home.size() + 1);
    }
    return files;
}

} // namespace

// What keeps the table honest: an ordinary run, traced while it does all the kind tests do, reads
// no file under the home that the table does not name (its settings and the libraries' own files
// aside), and opens every file the table names. A feature that reads a new file fails here until
// the file is in the table; a file the walk no longer reaches, until the walk reaches it again.
TEST(HostileHomeX11Test, TheTableNamesEveryFileAnOrdinaryRunReadsAndNoOther)
{
    QProcess strace;
    strace.start("strace", { "-V" });
    if (!strace.waitForFinished(10000) || strace.exitCode() != 0)
        GTEST_SKIP() << "no strace to see what the program opens";
    const QString home = testing::orvinta::homeDir();
    Buses buses;
    ASSERT_TRUE(buses.session().isRunning());
    Peers peers(std::nullopt, buses.session());
    ASSERT_TRUE(hostile::write(home, Kind::Ordinary, true).isEmpty());
    const auto origin = [&](const char* address) { return peers.origin(address); };
    ASSERT_TRUE(testing::orvinta::storeSettings(QJsonDocument(settingsFor(home, origin, false)).toJson()));

    const QString trace = home + "/trace.txt";
    Session session(home + "/errors.txt", { "strace", "-f", "-qq", "-e", "trace=open,openat", "-o", trace });
    ASSERT_TRUE(session.start());
    visitEverything(session, home, true, [&] { return peers.asked("ask_model_url", "/api/chat"); });
    EXPECT_TRUE(session.problems().isEmpty()) << session.problems().join("\n\n").toStdString();
    ::kill(pid_t(session.pid()), SIGTERM);
    EXPECT_TRUE(waitUntil([&] { return session.process().state() == QProcess::NotRunning; }, 30000));

    QSet<QString> known { QStringLiteral(".config/Orvinta/settings.json") };
    for (const hostile::ReadFile& file : hostile::everyFileTheProgramReads())
        known << file.path;
    const QSet<QString> opened = filesOpened(trace, home);
    QStringList unknown;
    for (const QString& file : opened)
        if (!known.contains(file) && !readByALibrary(file))
            unknown << file;
    unknown.sort();
    EXPECT_TRUE(unknown.isEmpty()) << "read, and not in the table of tests/support/HostileHome.cpp:\n"
                                   << unknown.join('\n').toStdString();
    QStringList unread;
    for (const hostile::ReadFile& file : hostile::everyFileTheProgramReads())
        if (!opened.contains(file.path))
            unread << file.path;
    EXPECT_TRUE(unread.isEmpty() || !session.problems().isEmpty()) << "in the table, and never opened by the walk:\n"
                                                                   << unread.join('\n').toStdString();
}

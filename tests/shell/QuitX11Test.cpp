// Quitting the real program while a peer holds its answer, a pipe or a huge file stands where it
// reads, or a shortcut runs: the program ends at once and drops the work still pending. Every way
// out saves what is due first, also while the main thread is held.
#include "OpenPanel.h"
#include "RunningProgram.h"
#include "shell/StallReport.h"
#include "support/Processes.h"
#include "support/DBusSession.h"
#include "support/GnomeKeyring.h"
#include "support/XvfbServer.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace {

using testing::orvinta::OpenPanel;
using testing::orvinta::waitUntil;
using testing::orvinta::xdotool;
using Paths = QList<QDBusObjectPath>;

// How long "at once" may take on a busy machine: well below the 25 s a D-Bus call waits for an
// answer that never comes, so a quit that waited for one fails.
constexpr int kQuitMs = 8000;

// A pipe given is opened for writing and closed when the program has not ended, so that a reader
// stuck on it lets go and the test ends however the program behaves.
bool endsAtOnce(QProcess& program, const QString& pipe = QString())
{
    program.terminate();
    const bool ended = waitUntil([&] { return program.state() == QProcess::NotRunning; }, kQuitMs);
    if (!ended && !pipe.isEmpty()) {
        const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    }
    return ended && program.exitStatus() == QProcess::NormalExit;
}

// A keyring whose every item is locked and whose unlock prompt the user never answers, as when
// the unlock dialog stands unnoticed on another screen.
class PromptingKeyring : public QDBusVirtualObject {
public:
    explicit PromptingKeyring(QDBusConnection bus)
        : m_bus(std::move(bus))
    {
        m_registered = m_bus.registerVirtualObject("/", this, QDBusConnection::SubPath)
            && m_bus.registerService("org.freedesktop.secrets");
    }
    ~PromptingKeyring() override
    {
        m_bus.unregisterService("org.freedesktop.secrets");
        m_bus.unregisterObject("/", QDBusConnection::UnregisterTree);
    }

    bool isRegistered() const { return m_registered; }
    int searches() const { return m_searches; }
    int prompts() const { return m_prompts; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.type() != QDBusMessage::MethodCallMessage)
            return false;
        const QString method = message.member();
        if (method == "SearchItems") {
            ++m_searches;
            const Paths locked { QDBusObjectPath("/org/freedesktop/secrets/collection/login/1") };
            connection.send(message.createReply({ QVariant::fromValue(Paths()), QVariant::fromValue(locked) }));
        } else if (method == "Unlock") {
            connection.send(message.createReply(
                { QVariant::fromValue(Paths()), QVariant::fromValue(QDBusObjectPath("/org/freedesktop/secrets/prompt/1")) }));
        } else if (method == "Prompt") {
            ++m_prompts;
            // Shown, and never answered: no Completed signal follows.
            connection.send(message.createReply());
        } else {
            connection.send(message.createReply());
        }
        return true;
    }
    QString introspect(const QString&) const override { return {}; }

private:
    QDBusConnection m_bus;
    bool m_registered = false;
    int m_searches = 0;
    int m_prompts = 0;
};

TEST(QuitX11Test, QuittingWhileTheKeyringWaitsForTheUserEndsAtOnceAndAsksNoMore)
{
    testing::orvinta::DBusSession bus;
    ASSERT_TRUE(bus.isRunning());
    PromptingKeyring keyring(bus.connection("prompting-keyring"));
    ASSERT_TRUE(keyring.isRegistered());
    ASSERT_TRUE(testing::orvinta::storeSettings("{\"onboarding_done\": true}\n"));
    testing::orvinta::RunningProgram program({});
    ASSERT_TRUE(program.showedFirstFrame());
    // The keys the program reads at start-up wait behind the first one's prompt.
    ASSERT_TRUE(waitUntil([&] { return keyring.prompts() > 0; }, 30000));
    const int searches = keyring.searches();

    // A prompt holds a read for two minutes, and each queued read would show its own.
    EXPECT_TRUE(endsAtOnce(program.process()));
    EXPECT_EQ(keyring.searches(), searches);
}

// Named pipes where the program reads pictures for thumbnails: a file on the shelf and the recent
// captures (a read of a pipe waits for a writer for good; a movie's frame, for its time limit).
// Whatever waits on them, quitting does not.
TEST(QuitX11Test, PipesWherePicturesAreReadHoldNoQuit)
{
    testing::orvinta::DBusSession bus;
    ASSERT_TRUE(bus.isRunning());
    QTemporaryDir dir;
    struct Case {
        const char* tab;
        const char* name;
        const char* list;
    };
    const Case cases[] = {
        { "shelf", "x.png", "shelf_files" },
        { "capture", "shot.png", "recent_captures" },
        { "capture", "recording.mov", "recent_captures" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString pipe = dir.filePath(c.name);
        ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        // Every tab on, the capture tab among them.
        const QJsonObject settings { { "onboarding_done", true }, { "disabled_tabs", "" }, { "selected_tab", c.tab },
            { c.list, QJsonArray { pipe } } };
        OpenPanel program(QJsonDocument(settings).toJson());
        ASSERT_TRUE(program.isOpen());
        EXPECT_TRUE(endsAtOnce(program.process()));
    }
}

// A shortcut still running (it may run for ten minutes) holds no quit: the program ends at once,
// and the shortcut with it.
TEST(QuitX11Test, ARunningShortcutHoldsNoQuit)
{
    testing::orvinta::DBusSession bus;
    ASSERT_TRUE(bus.isRunning());
    QTemporaryDir dir;
    const QString started = dir.filePath("started");
    const QString folder = qEnvironmentVariable("XDG_DATA_HOME") + "/Orvinta/shortcuts";
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile script(folder + "/Slow");
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\necho $$ > '" + QFile::encodeName(started) + "'\nexec sleep 120\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    OpenPanel program("{\"onboarding_done\": true, \"selected_tab\": \"shortcuts\"}\n");
    ASSERT_TRUE(program.isOpen());
    // The tab's first cell, the only shortcut. Until the panel has taken the pointer, a click may
    // go nowhere; a click while the shortcut runs does nothing.
    qint64 shortcut = 0;
    const auto running = [&] {
        QFile f(started);
        const QByteArray text = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        shortcut = text.trimmed().toLongLong();
        return text.endsWith('\n') && shortcut > 0;
    };
    for (int i = 0; i < 20 && !running(); ++i) {
        ASSERT_TRUE(xdotool({ "mousemove", "460", "112", "click", "1" }));
        waitUntil(running, 1000);
    }
    ASSERT_TRUE(running()) << "the shortcut did not start";

    EXPECT_TRUE(endsAtOnce(program.process()));
    EXPECT_TRUE(waitUntil([&] { return !testing::orvinta::processAlive(shortcut); }, kQuitMs)) << "the shortcut runs on";
}

// The program's standard error so far.
QByteArray errorsIn(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A file a log scan reads, of size bytes, all of it a hole: nothing used on disk.
void sparseFile(const QString& path, qint64 size)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(size));
}

const QByteArray kUsageTab = "{\"onboarding_done\": true, \"selected_tab\": \"ai_usage\"}\n";

// A pipe in the price list's place: the Codex scan reads around it, and SIGTERM ends the program.
TEST(QuitX11Test, APipeForThePriceListHoldsNeitherTheScanNorTheQuit)
{
    const QString data = qEnvironmentVariable("XDG_DATA_HOME") + "/Orvinta";
    QDir().mkpath(data);
    const QString pipe = data + "/model_prices.json";
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString errors = testing::orvinta::homeDir() + "/errors.txt";
    OpenPanel program(kUsageTab, errors);
    ASSERT_TRUE(program.isOpen());
    EXPECT_TRUE(waitUntil([&] { return errorsIn(errors).contains("model_prices.json is not read: not a regular file"); }, 30000));
    EXPECT_TRUE(endsAtOnce(program.process(), pipe));
    ::unlink(QFile::encodeName(pipe).constData());
}

// Logs of 64 GB in both assistants' folders, all hole: the scans pass them over without ending
// the program or holding its memory, and SIGTERM ends it.
TEST(QuitX11Test, HugeLogsNeitherEndNorHoldTheProgram)
{
    const QString claude = testing::orvinta::homeDir() + "/.claude/projects/p/huge.jsonl";
    const QString codex = testing::orvinta::homeDir() + "/.codex/sessions/huge.jsonl";
    sparseFile(claude, 64LL << 30);
    sparseFile(codex, 64LL << 30);
    const QString errors = testing::orvinta::homeDir() + "/errors.txt";
    OpenPanel program(kUsageTab, errors);
    ASSERT_TRUE(program.isOpen());
    // Each scan says once that it passed over the file's one line.
    EXPECT_TRUE(waitUntil([&] {
        const QByteArray said = errorsIn(errors);
        return said.contains("lines of " + QFile::encodeName(claude)) && said.contains("lines of " + QFile::encodeName(codex));
    }, 30000)) << errorsIn(errors).constData();
    EXPECT_EQ(program.process().state(), QProcess::Running);
    EXPECT_TRUE(endsAtOnce(program.process()));
    QFile::remove(claude);
    QFile::remove(codex);
}

// The program on an X server of its own, with a window manager, which a test may end or hold
// without touching its own: standard error in a file, the stall report on.
class ProgramOnItsOwnDisplay {
public:
    explicit ProgramOnItsOwnDisplay(const QByteArray& settings)
        : m_errors(testing::orvinta::homeDir() + "/errors.txt")
    {
        QFile::remove(m_errors);
        testing::orvinta::XvfbServer::Options options;
        options.compositor = false;
        if (!m_server.start(options) || !testing::orvinta::storeSettings(settings))
            return;
        m_display = m_server.display().toLocal8Bit();
        QProcessEnvironment environment;
        environment.insert("DISPLAY", m_server.display());
        environment.insert("ORVINTA_REPORT_STALLS", "1");
        m_program = std::make_unique<testing::orvinta::RunningProgram>(QStringList {}, m_errors, environment);
        m_started = m_program->showedFirstFrame();
    }
    ~ProgramOnItsOwnDisplay()
    {
        for (QProcess* client : m_clients) {
            client->kill();
            client->waitForFinished(3000);
            delete client;
        }
    }

    bool started() const { return m_started; }
    QProcess& process() { return m_program->process(); }
    const char* display() const { return m_display.constData(); }
    QByteArray errors() const { return errorsIn(m_errors); }
    // The server goes, as it does when the session ends.
    void endDisplay() { m_server.stop(); }

    QList<xcb_window_t> windows()
    {
        xcb_connection_t* c = xcb_connect(display(), nullptr);
        const QList<xcb_window_t> shown = testing::orvinta::shownWindows(c, process().processId());
        xcb_disconnect(c);
        return shown;
    }

    bool xdotool(const QStringList& arguments)
    {
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", m_server.display());
        tool.setProcessEnvironment(environment);
        tool.start("xdotool", arguments);
        return tool.waitForFinished(10000) && tool.exitCode() == 0;
    }

    bool openPanel()
    {
        const qsizetype closed = windows().size();
        return closed > 0 && xdotool({ "key", "ctrl+alt+space" })
            && waitUntil([&] { return windows().size() > closed; }, 10000);
    }

    // Clicks at (x, y) in the open panel. The pointer comes in with a move of its own first: the
    // panel follows relative moves, which XTest's absolute ones do not make.
    bool click(int x, int y)
    {
        return xdotool({ "mousemove", QString::number(x - 3), QString::number(y - 3) })
            && xdotool({ "mousemove_relative", "3", "3" }) && xdotool({ "click", "1" });
    }

    // Has the program handled every X event sent to it so far.
    bool caughtUp()
    {
        const QList<xcb_window_t> shown = windows();
        return !shown.isEmpty() && testing::orvinta::caughtUp(shown.first(), 10000, display());
    }

    // Another program copies text; true once the program has read the copy.
    bool copied(const QString& text)
    {
        auto* source = new QProcess;
        m_clients << source;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", m_server.display());
        source->setProcessEnvironment(environment);
        source->start(testing::orvinta::binaryDir() + "/tests/clipboard/clip_offer", { "text/plain=" + text });
        QByteArray said;
        return waitUntil([&] {
            said += source->readAllStandardOutput();
            return said.contains("served");
        }, 15000);
    }

private:
    testing::orvinta::XvfbServer m_server;
    QByteArray m_display;
    QString m_errors;
    std::unique_ptr<testing::orvinta::RunningProgram> m_program;
    QList<QProcess*> m_clients;
    bool m_started = false;
};

QByteArray dataFile(const QString& name)
{
    QFile f(qEnvironmentVariable("XDG_DATA_HOME") + "/Orvinta/" + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Where the empty Notes tab shows "New note" on a 1440-pixel-wide screen.
constexpr int kNewNoteX = 804;
constexpr int kNewNoteY = 168;

// A note started in the open Notes tab, its first words saved; typing goes on in it.
bool noteStarted(ProgramOnItsOwnDisplay& program)
{
    for (int i = 0; i < 10; ++i) {
        if (!program.click(kNewNoteX, kNewNoteY) || !program.xdotool({ "type", "started" }))
            return false;
        if (waitUntil([] { return dataFile("notes.json").contains("started"); }, 2000))
            return true;
    }
    return false;
}

// A tray host on the session bus, as a desktop panel has: it takes the program's status item
// and clicks the items of its menu, as the panel does for the user.
class TrayHost : public QDBusVirtualObject {
public:
    explicit TrayHost(QDBusConnection bus)
        : m_bus(std::move(bus))
    {
        m_registered = m_bus.registerVirtualObject("/StatusNotifierWatcher", this)
            && m_bus.registerService("org.kde.StatusNotifierWatcher");
    }
    ~TrayHost() override
    {
        m_bus.unregisterService("org.kde.StatusNotifierWatcher");
        m_bus.unregisterObject("/StatusNotifierWatcher");
    }

    bool isRegistered() const { return m_registered; }
    bool hasItem() const { return !m_item.isEmpty(); }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // Qt answers introspection itself, from introspect().
        if (message.type() != QDBusMessage::MethodCallMessage || message.interface() == "org.freedesktop.DBus.Introspectable")
            return false;
        if (message.member() == "RegisterStatusNotifierItem") {
            m_item = message.arguments().value(0).toString();
            connection.send(message.createReply());
        } else if (message.member() == "Get" || message.member() == "GetAll") {
            const QVariant registered = QVariant::fromValue(QDBusVariant(true));
            connection.send(message.member() == "Get" ? message.createReply(registered)
                                                       : message.createReply(QVariantMap { { "IsStatusNotifierHostRegistered", true } }));
        } else {
            connection.send(message.createReply());
        }
        return true;
    }
    QString introspect(const QString&) const override
    {
        return "<interface name=\"org.kde.StatusNotifierWatcher\">"
               "<method name=\"RegisterStatusNotifierItem\"><arg name=\"service\" type=\"s\" direction=\"in\"/></method>"
               "<property name=\"IsStatusNotifierHostRegistered\" type=\"b\" access=\"read\"/>"
               "</interface>";
    }

    // Clicks the item of the status item's menu labelled label; false when there is none.
    bool click(const QString& label)
    {
        QDBusMessage get = QDBusMessage::createMethodCall(m_item, "/MenuBar", "com.canonical.dbusmenu", "GetLayout");
        get << 0 << -1 << QStringList { "label" };
        const QDBusMessage layout = call(get);
        if (layout.type() != QDBusMessage::ReplyMessage || layout.arguments().size() != 2)
            return false;
        const int id = itemLabelled(layout.arguments().at(1).value<QDBusArgument>(), label);
        if (id < 0)
            return false;
        QDBusMessage event = QDBusMessage::createMethodCall(m_item, "/MenuBar", "com.canonical.dbusmenu", "Event");
        event << id << QString("clicked") << QVariant::fromValue(QDBusVariant(0)) << 0u;
        return call(event).type() == QDBusMessage::ReplyMessage;
    }

private:
    // The id of the item labelled label in a menu's layout (ia{sv}av) and below, or -1.
    static int itemLabelled(const QDBusArgument& node, const QString& label)
    {
        int id = -1;
        QVariantMap properties;
        node.beginStructure();
        node >> id >> properties;
        int found = properties.value("label").toString() == label ? id : -1;
        node.beginArray();
        while (!node.atEnd()) {
            QDBusVariant child;
            node >> child;
            if (found < 0)
                found = itemLabelled(child.variant().value<QDBusArgument>(), label);
        }
        node.endArray();
        node.endStructure();
        return found;
    }

    // The loop turns meanwhile: the program may be asking this host something at the same time.
    QDBusMessage call(const QDBusMessage& message)
    {
        QDBusPendingCall pending = m_bus.asyncCall(message, 5000);
        waitUntil([&] { return pending.isFinished(); }, 10000);
        return pending.isFinished() ? pending.reply() : QDBusMessage();
    }

    QDBusConnection m_bus;
    QString m_item;
    bool m_registered = false;
};

bool stallSaid(const QByteArray& errors)
{
    return errors.contains(StallReport::kLineStart);
}

// The ways a user's program is asked to end from outside it.
struct WayOut {
    const char* name;
    std::function<bool(ProgramOnItsOwnDisplay&, TrayHost&)> ask;
};

const WayOut kWaysOut[] = {
    // As a desktop session sends when it ends.
    { "Sighup", [](ProgramOnItsOwnDisplay& program, TrayHost&) { return ::kill(pid_t(program.process().processId()), SIGHUP) == 0; } },
    { "TheXServerEnding",
        [](ProgramOnItsOwnDisplay& program, TrayHost&) {
            program.endDisplay();
            return true;
        } },
    { "TheTraysQuit", [](ProgramOnItsOwnDisplay&, TrayHost& tray) { return tray.click("Quit Orvinta"); } },
};

void PrintTo(const WayOut& way, std::ostream* out)
{
    *out << way.name;
}

class QuitWaysX11Test : public ::testing::TestWithParam<WayOut> { };

// A note typed and a clip copied just before the program is asked to end, whichever way it is
// asked, are on disk when it has ended; its main thread never stalled on the way.
TEST_P(QuitWaysX11Test, SavesTheLastChanges)
{
    testing::orvinta::DBusSession bus;
    ASSERT_TRUE(bus.isRunning());
    TrayHost tray(bus.connection("tray-host"));
    ASSERT_TRUE(tray.isRegistered());
    ProgramOnItsOwnDisplay program("{\"onboarding_done\": true, \"selected_tab\": \"notes\"}\n");
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(waitUntil([&] { return tray.hasItem(); }, 20000)) << "no status item: " << program.errors().constData();
    ASSERT_TRUE(program.openPanel());
    ASSERT_TRUE(noteStarted(program));

    ASSERT_TRUE(program.copied("copied just before"));
    ASSERT_TRUE(program.xdotool({ "type", " and typed just before" }));
    ASSERT_TRUE(program.caughtUp());
    QThread::msleep(50);
    ASSERT_TRUE(GetParam().ask(program, tray));

    ASSERT_TRUE(waitUntil([&] { return program.process().state() == QProcess::NotRunning; }, kQuitMs))
        << program.errors().constData();
    EXPECT_TRUE(dataFile("notes.json").contains("started and typed just before")) << dataFile("notes.json").constData();
    EXPECT_TRUE(dataFile("clipboard/history.json").contains("copied just before"));
    EXPECT_FALSE(program.errors().contains("could not be saved")) << program.errors().constData();
    EXPECT_FALSE(stallSaid(program.errors())) << program.errors().constData();
}

INSTANTIATE_TEST_SUITE_P(Ways, QuitWaysX11Test, ::testing::ValuesIn(kWaysOut),
    [](const ::testing::TestParamInfo<WayOut>& info) { return std::string(info.param.name); });

// Another client grabs the X server and moves the pointer: the program's main thread waits on
// the server (for its answer about the pointer, or to take a paint), which does nothing for
// others while the grab lasts. The stall report says so, naming the wait, and SIGTERM still ends
// the program within its bound, with the note typed just before on disk.
TEST(QuitX11Test, SigtermEndsTheProgramWithItsSavesWhileTheMainThreadIsHeld)
{
    testing::orvinta::DBusSession bus;
    ASSERT_TRUE(bus.isRunning());
    ProgramOnItsOwnDisplay program("{\"onboarding_done\": true, \"selected_tab\": \"notes\"}\n");
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.openPanel());
    ASSERT_TRUE(noteStarted(program));
    ASSERT_TRUE(program.xdotool({ "type", " and typed just before" }));
    ASSERT_TRUE(program.caughtUp());

    xcb_connection_t* holder = xcb_connect(program.display(), nullptr);
    xcb_grab_server(holder);
    xcb_test_fake_input(holder, XCB_MOTION_NOTIFY, 1, XCB_CURRENT_TIME, XCB_NONE, 5, 5, 0);
    free(xcb_get_input_focus_reply(holder, xcb_get_input_focus(holder), nullptr));
    const bool held = waitUntil([&] { return stallSaid(program.errors()); }, 10000);
    if (held) {
        EXPECT_EQ(program.errors().count(StallReport::kLineStart), 1) << program.errors().constData();
        // Held in a call to the X server: a request it does not read, or an answer it does not send.
        EXPECT_TRUE(program.errors().contains("xcb_")) << program.errors().constData();
        QElapsedTimer took;
        took.start();
        ::kill(pid_t(program.process().processId()), SIGTERM);
        EXPECT_TRUE(waitUntil([&] { return program.process().state() == QProcess::NotRunning; }, kQuitMs));
        EXPECT_LT(took.elapsed(), kQuitMs);
    }
    xcb_disconnect(holder);
    ASSERT_TRUE(held) << "the main thread was not held: " << program.errors().constData();
    EXPECT_TRUE(dataFile("notes.json").contains("started and typed just before")) << dataFile("notes.json").constData();
    EXPECT_TRUE(program.errors().contains("Orvinta: the main thread does not answer; saving and ending without it"))
        << program.errors().constData();
}

// Where the AI Usage tab shows OpenRouter's key field on a 1440-pixel-wide screen.
constexpr int kOpenRouterKeyX = 926;
constexpr int kOpenRouterKeyY = 159;

// What the real keyring holds for the program's account, or nothing.
QByteArray keyringEntry(const QString& account)
{
    QProcess tool;
    tool.start("secret-tool", { "lookup", "service", "com.orvinta.keys", "account", account });
    return tool.waitForFinished(10000) && tool.exitCode() == 0 ? tool.readAllStandardOutput().trimmed() : QByteArray();
}

// Types key into OpenRouter's field in a newly launched program and sends it while the keyring
// is held (stopped, as one that takes its time to answer); asks the program to end 50 ms later
// and lets the keyring go on half a second after that. True once the program has ended; its
// standard error is added to errors.
bool keyTypedThenQuit(const QByteArray& key, pid_t keyring, QByteArray* errors)
{
    // Usage is asked of a loopback port where nothing answers: the test never goes out.
    ProgramOnItsOwnDisplay program("{\"onboarding_done\": true, \"selected_tab\": \"ai_usage\", "
                                   "\"openrouter_base_url\": \"http://127.0.0.1:9\"}\n");
    if (!program.started() || !program.openPanel() || !program.caughtUp() || !program.click(kOpenRouterKeyX, kOpenRouterKeyY)
        // The keys go where the keyboard is once the program has taken it for the field clicked.
        || !program.caughtUp() || !program.xdotool({ "type", QString::fromUtf8(key) }))
        return false;
    ::kill(keyring, SIGSTOP);
    const bool sent = program.xdotool({ "key", "Return" }) && program.caughtUp();
    QThread::msleep(50);
    ::kill(pid_t(program.process().processId()), SIGTERM);
    QThread::msleep(500);
    ::kill(keyring, SIGCONT);
    const bool ended = waitUntil([&] { return program.process().state() == QProcess::NotRunning; }, kQuitMs);
    *errors += program.errors();
    return sent && ended;
}

// A key typed and sent just before the program is asked to end is on its way to the keyring:
// quitting waits for it rather than failing it, so it is there at the next launch.
TEST(QuitX11Test, AKeyTypedJustBeforeQuittingReachesTheKeyring)
{
    testing::orvinta::DBusSession bus;
    ASSERT_TRUE(bus.isRunning());
    testing::orvinta::GnomeKeyring keyring(bus);
    ASSERT_TRUE(keyring.isRunning());
    const QByteArray key = "sk-or-v1-typed-just-before";
    QByteArray errors;
    // A click taken while the panel still settles misses the field, and nothing outside the
    // program shows whether the typing landed: a launch whose key is not in the keyring is tried
    // again. A quit that drops the key fails every try.
    for (int tries = 0; tries < 3 && keyringEntry("openrouter_ai") != key; ++tries)
        ASSERT_TRUE(keyTypedThenQuit(key, pid_t(keyring.processId()), &errors)) << errors.constData();
    EXPECT_EQ(keyringEntry("openrouter_ai"), key) << errors.constData();
    EXPECT_FALSE(errors.contains("could not be saved")) << errors.constData();
}

// Where the Reminders tab shows the first reminder's circle.
constexpr int kFirstReminderX = 425;
constexpr int kFirstReminderY = 108;

QString reminderFile(const QString& uid, const QString& title)
{
    const QString folder = qEnvironmentVariable("XDG_DATA_HOME") + "/Orvinta/calendars/reminders";
    QDir().mkpath(folder);
    const QString path = folder + "/" + uid + ".ics";
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VTODO\r\nUID:" + uid.toUtf8()
        + "\r\nSUMMARY:" + title.toUtf8() + "\r\nSTATUS:NEEDS-ACTION\r\nEND:VTODO\r\nEND:VCALENDAR\r\n");
    return path;
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A reminder ticked off just before quitting is saved on the background pool: quitting waits for
// it, and the save leaves no temporary file in the user's calendar folder.
TEST(QuitX11Test, AReminderCompletedJustBeforeQuittingIsSaved)
{
    testing::orvinta::DBusSession bus;
    ASSERT_TRUE(bus.isRunning());
    const QString first = reminderFile("a-first", "Buy milk");
    const QString second = reminderFile("b-second", "Call the bank");
    ProgramOnItsOwnDisplay program(
        "{\"onboarding_done\": true, \"selected_tab\": \"reminders\", \"calendar_reminders_access\": true}\n");
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.openPanel());
    // The first tick, once it lands, shows the clicks reach the list; the second moves up in its place.
    ASSERT_TRUE(waitUntil([&] {
        program.click(kFirstReminderX, kFirstReminderY);
        return waitUntil([&] { return fileBytes(first).contains("STATUS:COMPLETED"); }, 2000);
    }, 30000));
    ASSERT_TRUE(program.caughtUp());
    QThread::msleep(300);
    ASSERT_TRUE(program.click(kFirstReminderX, kFirstReminderY));
    ASSERT_TRUE(program.caughtUp());
    program.process().terminate();

    ASSERT_TRUE(waitUntil([&] { return program.process().state() == QProcess::NotRunning; }, kQuitMs));
    EXPECT_TRUE(fileBytes(second).contains("STATUS:COMPLETED")) << fileBytes(second).constData();
    EXPECT_EQ(QDir(QFileInfo(second).path()).entryList(QDir::Files | QDir::Hidden), (QStringList { "a-first.ics", "b-second.ics" }));
}

} // namespace

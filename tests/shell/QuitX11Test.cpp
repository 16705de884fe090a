// Quitting the real program while a peer holds its answer, a pipe or a huge file stands where it
// reads, or a shortcut runs: the program ends at once and drops the work still pending.
#include "OpenPanel.h"
#include "support/Processes.h"
#include "support/DBusSession.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <xcb/xcb.h>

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

} // namespace

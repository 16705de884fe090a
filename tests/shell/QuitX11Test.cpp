// Quitting the real program while a peer holds its answer, or while files no reader should wait
// for or hold lie where it reads: the program ends at once and drops the work it had queued.
#include "RunningProgram.h"
#include "support/DBusSession.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testing::orvinta::homeDir;
using testing::orvinta::RunningProgram;
using testing::orvinta::storeSettings;
using testing::orvinta::waitUntil;
using Paths = QList<QDBusObjectPath>;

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

    program.process().terminate();
    // A prompt holds a read for two minutes, and each queued read would show its own.
    EXPECT_TRUE(waitUntil([&] { return program.process().state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(keyring.searches(), searches);
}

// The program's standard error so far.
QByteArray errorsIn(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Ends the program by SIGTERM: true when it ended on its own, with status 0, within 30 s. A
// pipe given is then opened for writing and closed, so that a reader stuck on it lets go and the
// test ends however the program behaves.
bool quitsAtOnce(RunningProgram& program, const QString& pipe = QString())
{
    program.process().terminate();
    const bool ended = waitUntil([&] { return program.process().state() == QProcess::NotRunning; }, 30000);
    if (!ended && !pipe.isEmpty()) {
        const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    }
    return ended && program.process().exitStatus() == QProcess::NormalExit && program.process().exitCode() == 0;
}

// A file a log scan reads, of size bytes, all of it a hole: nothing used on disk.
void sparseFile(const QString& path, qint64 size)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(size));
}

// Launches the program and opens its panel by the shortcut on the AI usage tab, whose showing
// starts the log scans.
void openUsageTab(RunningProgram& program)
{
    ASSERT_TRUE(program.showedFirstFrame());
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    const qint64 pid = program.process().processId();
    // The closed overlay, the pill alone, is out once the shortcut is taken.
    ASSERT_TRUE(waitUntil([&] { return testing::orvinta::windowsShownBy(x, pid) > 0; }));
    const int closed = testing::orvinta::windowsShownBy(x, pid);
    ASSERT_EQ(QProcess::execute("xdotool", { "key", "ctrl+alt+space" }), 0);
    EXPECT_TRUE(waitUntil([&] { return testing::orvinta::windowsShownBy(x, pid) > closed; }, 10000));
    xcb_disconnect(x);
}

const QByteArray kUsageTab = "{\"onboarding_done\": true, \"selected_tab\": \"ai_usage\"}\n";

// A pipe in the price list's place: the Codex scan reads around it, and SIGTERM ends the program.
TEST(QuitX11Test, APipeForThePriceListHoldsNeitherTheScanNorTheQuit)
{
    ASSERT_TRUE(storeSettings(kUsageTab));
    const QString data = qEnvironmentVariable("XDG_DATA_HOME") + "/Orvinta";
    QDir().mkpath(data);
    const QString pipe = data + "/model_prices.json";
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString errors = homeDir() + "/errors.txt";
    RunningProgram program({}, errors);
    openUsageTab(program);
    EXPECT_TRUE(waitUntil([&] { return errorsIn(errors).contains("model_prices.json is not read: not a regular file"); }, 30000));
    EXPECT_TRUE(quitsAtOnce(program, pipe));
}

// Logs of 64 GB in both assistants' folders, all hole: the scans pass them over without ending
// the program or holding its memory, and SIGTERM ends it.
TEST(QuitX11Test, HugeLogsNeitherEndNorHoldTheProgram)
{
    ASSERT_TRUE(storeSettings(kUsageTab));
    const QString claude = homeDir() + "/.claude/projects/p/huge.jsonl";
    const QString codex = homeDir() + "/.codex/sessions/huge.jsonl";
    sparseFile(claude, 64LL << 30);
    sparseFile(codex, 64LL << 30);
    const QString errors = homeDir() + "/errors.txt";
    RunningProgram program({}, errors);
    openUsageTab(program);
    // Each scan says once that it passed over the file's one line.
    EXPECT_TRUE(waitUntil([&] {
        const QByteArray said = errorsIn(errors);
        return said.contains("lines of " + QFile::encodeName(claude)) && said.contains("lines of " + QFile::encodeName(codex));
    }, 30000)) << errorsIn(errors).constData();
    EXPECT_EQ(program.process().state(), QProcess::Running);
    EXPECT_TRUE(quitsAtOnce(program));
}

} // namespace

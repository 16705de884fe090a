// Shared main of every test program: a private home, a headless Qt platform (offscreen, or a
// private Xvfb for the x11 programs) and no access to the user's session bus.
#include "platform/linux/ModuleEntry.h"
#include "support/TestEnvironment.h"
#include "support/TestPaths.h"
#include "support/XvfbServer.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <gmock/gmock.h>
#include <memory>
#include <utility>

extern const bool kOrvintaX11Tests;

namespace {
QString g_home;
}

#if defined(__SANITIZE_ADDRESS__)
// The sanitizers' settings, built into every test program so that any way of running the tests
// uses them, and handed on to the programs the tests start. Leak reports are off: Qt and the
// system libraries keep process-long allocations that would drown real findings. Reports from
// inside system libraries are suppressed by library name in the file named here.
#define ORVINTA_ASAN_OPTIONS \
    "detect_leaks=0:abort_on_error=0:strict_string_checks=1:suppressions=" ORVINTA_SOURCE_DIR_DEFAULT "/tests/support/asan.supp"
#define ORVINTA_UBSAN_OPTIONS "print_stacktrace=1:halt_on_error=1"

extern "C" const char* __asan_default_options()
{
    return ORVINTA_ASAN_OPTIONS;
}

extern "C" const char* __ubsan_default_options()
{
    return ORVINTA_UBSAN_OPTIONS;
}

namespace {

// Ours first, so settings already in the environment win.
void handOnSanitizerOptions()
{
    for (const auto& [name, ours] : { std::pair { "ASAN_OPTIONS", ORVINTA_ASAN_OPTIONS }, std::pair { "UBSAN_OPTIONS", ORVINTA_UBSAN_OPTIONS } }) {
        const QByteArray given = qgetenv(name);
        qputenv(name, given.isEmpty() ? QByteArray(ours) : QByteArray(ours) + ":" + given);
    }
}

} // namespace
#else
namespace {
void handOnSanitizerOptions() { }
} // namespace
#endif

namespace testing::orvinta {

QString homeDir() { return g_home; }
QString sourceDir() { return qEnvironmentVariable("ORVINTA_SOURCE_DIR", ORVINTA_SOURCE_DIR_DEFAULT); }
QString binaryDir() { return qEnvironmentVariable("ORVINTA_BINARY_DIR", ORVINTA_BINARY_DIR_DEFAULT); }

QString freshPath(const QString& folder)
{
    const QString dir = g_home + "/" + folder;
    QDir().mkpath(dir);
    const QString path = dir + "/" + QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".json";
    QFile::remove(path);
    return path;
}

bool waitUntil(const std::function<bool()>& pred, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!pred()) {
        if (deadline.hasExpired())
            return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

} // namespace testing::orvinta

namespace {

int run(int argc, char** argv)
{
    handOnSanitizerOptions();
    testing::InitGoogleMock(&argc, argv);
    if (testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();

    QTemporaryDir home(QDir::tempPath() + "/orvinta-test-XXXXXX");
    g_home = home.path();
    const QByteArray h = QFile::encodeName(g_home);
    qputenv("HOME", h);
    for (const char* var : { "XDG_CONFIG_HOME=.config", "XDG_DATA_HOME=.local/share", "XDG_CACHE_HOME=.cache",
             "XDG_STATE_HOME=.local/state", "XDG_RUNTIME_DIR=runtime" }) {
        const QByteArray pair(var);
        const QByteArray dir = h + "/" + pair.mid(pair.indexOf('=') + 1);
        QDir().mkpath(QString::fromLocal8Bit(dir));
        qputenv(pair.left(pair.indexOf('=')).constData(), dir);
    }
    QFile::setPermissions(g_home + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir().mkpath(g_home + "/Desktop");
    // The program finds it beside itself; the tests beside the program.
    for (const char* module : { "orvinta-sound.so", "orvinta-network.so" })
        platform::loadModuleFrom(QString::fromLatin1(module), testing::orvinta::binaryDir() + "/src/shell/" + QString::fromLatin1(module));
    // Never reach the developer's own session bus or display by accident.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");

    std::unique_ptr<testing::orvinta::XvfbServer> xvfb;
    if (kOrvintaX11Tests) {
        xvfb = std::make_unique<testing::orvinta::XvfbServer>();
        if (!xvfb->start(testing::orvinta::XvfbServer::Options {})) {
            fprintf(stderr, "could not start Xvfb\n");
            return 1;
        }
        qputenv("DISPLAY", xvfb->display().toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else {
        qunsetenv("DISPLAY");
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    int code;
    {
        QApplication app(argc, argv);
        QApplication::setApplicationName("Orvinta");
        code = RUN_ALL_TESTS();
    }
    return code;
}

} // namespace

int main(int argc, char** argv)
{
    const int code = run(argc, argv);
    // As the program does: background work a test left running must not meet the statics'
    // destructors.
    std::fflush(nullptr);
    std::_Exit(code);
}

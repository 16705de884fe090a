#include "shell/DisplayConnection.h"

#include "shell/QuitPath.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace {

// Through shared memory, Qt waits for a round trip to the X server before each paint of a region
// it sent before, so that it never draws into pixels the server is still reading. At rest the
// program repaints a few digits of the pill once a second, always in the same place: that wait
// cost more than copying the digits through the socket. Large paints only come while the user
// opens or closes the panel.
constexpr char kNoSharedMemory[] = "QT_XCB_NO_MITSHM";
constexpr char kPlatform[] = "QT_QPA_PLATFORM";

// What the user's environment held before prepare, for the variables prepare changed.
struct Saved {
    bool changed = false;
    std::optional<QByteArray> value;
};
Saved g_noSharedMemory;
Saved g_platform;

// What Qt's X11 support says, through xcb or Xlib, just before it calls exit().
constexpr char kConnectionBroke[] = "The X11 connection broke";
QtMessageHandler g_previousHandler = nullptr;

void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    g_previousHandler(type, context, message);
    if (type == QtWarningMsg && message.startsWith(QLatin1String(kConnectionBroke)))
        QuitPath::displayLost();
}

void set(const char* name, const QByteArray& value, Saved& saved)
{
    const std::optional<QByteArray> before
        = qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
    if (before == value)
        return;
    saved = { true, before };
    qputenv(name, value);
}

void restore(const char* name, Saved& saved)
{
    if (!saved.changed)
        return;
    if (saved.value)
        qputenv(name, *saved.value);
    else
        qunsetenv(name);
    saved = {};
}

} // namespace

namespace DisplayConnection {

void prepare()
{
    set(kPlatform, "xcb", g_platform);
    if (!qEnvironmentVariableIsSet(kNoSharedMemory))
        set(kNoSharedMemory, "1", g_noSharedMemory);
}

void connected()
{
    restore(kPlatform, g_platform);
    restore(kNoSharedMemory, g_noSharedMemory);
}

void endWithTheProgramWhenLost()
{
    g_previousHandler = qInstallMessageHandler(handleMessage);
}

} // namespace DisplayConnection

#include "shell/DisplayConnection.h"

#include <QtGlobal>

namespace {

// Through shared memory, Qt waits for a round trip to the X server before each paint of a region
// it sent before, so that it never draws into pixels the server is still reading. At rest the
// program repaints a few digits of the pill once a second, always in the same place: that wait
// cost more than copying the digits through the socket. Large paints only come while the user
// opens or closes the panel.
constexpr char kNoSharedMemory[] = "QT_XCB_NO_MITSHM";
bool g_setHere = false;

} // namespace

namespace DisplayConnection {

void prepare()
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    if (!qEnvironmentVariableIsSet(kNoSharedMemory)) {
        qputenv(kNoSharedMemory, "1");
        g_setHere = true;
    }
}

void connected()
{
    if (g_setHere)
        qunsetenv(kNoSharedMemory);
    g_setHere = false;
}

} // namespace DisplayConnection

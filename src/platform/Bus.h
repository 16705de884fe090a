#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

// The D-Bus buses as the main thread may use them. Qt connects to a bus by waiting for its
// answer, on the main thread and on the one thread that serves every bus, and its own users of
// the session bus (the accessibility bridge, the tray) wait on the main thread for theirs. So each
// bus is knocked on first, with a deadline, and joined only when it answers; calls made on the
// main thread never wait for the answer, which comes back within a deadline.
namespace platform::Bus {

// How long a bus may take to answer the knock, and a call its answer.
inline constexpr int kKnockTimeoutMs = 1500;
inline constexpr int kCallTimeoutMs = 2000;

// The session bus. The first call (on the main thread, at start) knocks; a bus that does not
// answer in time is left alone for the whole run, and this and every later connection to it,
// Qt's own included, is a disconnected one that fails at once.
QDBusConnection session();
// The system bus (the location service, the backlight's helper), knocked on and left alone the
// same way: a stopped system bus would hold the thread that serves the session bus too.
QDBusConnection system();

// Sends a method call from the main thread; done runs there once with the reply, or with an error
// reply when none came within timeoutMs or there is no bus, unless context is gone by then.
void call(const QDBusConnection& bus, const QDBusMessage& message, QObject* context,
    std::function<void(const QDBusMessage& reply)> done, int timeoutMs = kCallTimeoutMs);

// Runs fn on the main thread once the bus has answered a call just now, or at once when there is
// no bus (what asks it then fails at once); never while it does not answer. For code not ours
// that waits on the bus, so that it runs only when the wait is short.
void whenAnswering(const QDBusConnection& bus, QObject* context, std::function<void()> fn);

// The socket a D-Bus address names ("unix:path=…" or "unix:abstract=…", the first usable one of
// a list): the path, with a leading '\0' for an abstract one. Nothing for any other transport.
std::optional<QByteArray> socketPath(const QString& address);

} // namespace platform::Bus

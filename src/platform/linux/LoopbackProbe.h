#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>
#include <functional>

namespace platform {

// Whether `host` is a numeric loopback address ("127.0.0.1", "::1", …).
bool isLoopbackLiteral(const QString& host);

// Asks whether something accepts connections on a numeric loopback address with a plain
// non-blocking connect, so the answer costs neither Qt's network stack nor its thread. `done`
// runs once, on the calling thread's event loop (false for a host that is no loopback literal,
// a refused connection or no answer within `timeoutMs`), unless `context` is destroyed first.
void probeLoopbackPort(const QString& host, quint16 port, int timeoutMs, QObject* context,
    std::function<void(bool listening)> done);

} // namespace platform

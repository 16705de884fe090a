/*
 * Sends D-Bus calls whose replies come back through a callback, holds work back until a bus
 * answers, and finds the socket in a bus address. whenAnswering is built on call: it sends a ping
 * and, on an error reply, starts over. Callbacks are tied to a context object and dropped once it
 * is gone, which also ends that repetition.
 */
#include "platform/Bus.h"

#include "platform/MainQueue.h"

#include <QDBusError>
#include <QDBusPendingCallWatcher>
#include <QPointer>

namespace platform::Bus {

void call(const QDBusConnection& bus, const QDBusMessage& message, QObject* context,
    std::function<void(const QDBusMessage& reply)> done, int timeoutMs)
{
    // Kept apart from the guard, which is null both when no context was given (done still runs)
    // and when the context has died (done must not).
    const bool watched = context != nullptr;
    QPointer<QObject> guard(context);
    if (!bus.isConnected()) {
        MainQueue::async([watched, guard, done = std::move(done), message] {
            if (!watched || guard)
                done(message.createErrorReply(QDBusError::Disconnected, QStringLiteral("Not connected to the bus.")));
        });
        return;
    }
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, timeoutMs));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
        [watched, guard, done = std::move(done)](QDBusPendingCallWatcher* finished) {
            // The watcher is still emitting this signal, so it cannot be deleted here directly.
            finished->deleteLater();
            if (!watched || guard)
                done(finished->reply());
        });
}

void whenAnswering(const QDBusConnection& bus, QObject* context, std::function<void()> fn)
{
    if (!bus.isConnected()) {
        fn();
        return;
    }
    const QDBusMessage ping = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    // A bus that stopped answering is asked again after each long wait, so fn still runs when it
    // comes back; nothing runs meanwhile.
    constexpr int kPatienceMs = 30000;
    call(
        bus, ping, context,
        [bus, context, fn = std::move(fn)](const QDBusMessage& reply) {
            // If the connection was lost meanwhile, the next round sees it and runs fn at once.
            if (reply.type() == QDBusMessage::ReplyMessage)
                fn();
            else
                whenAnswering(bus, context, fn);
        },
        kPatienceMs);
}

std::optional<QByteArray> socketPath(const QString& address)
{
    // With "tcp:host=x;unix:guid=1,abstract=%2Ftmp%2Fb" the tcp entry is passed over, then the
    // guid pair, and the result is a zero byte followed by "/tmp/b".
    for (const QString& entry : address.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype colon = entry.indexOf(u':');
        if (colon < 0 || entry.left(colon) != QLatin1String("unix"))
            continue;
        for (const QString& pair : entry.mid(colon + 1).split(u',', Qt::SkipEmptyParts)) {
            const qsizetype equals = pair.indexOf(u'=');
            if (equals <= 0)
                continue;
            const QString key = pair.left(equals);
            // Values escape bytes as %XX, as URLs do.
            const QByteArray value = QByteArray::fromPercentEncoding(pair.mid(equals + 1).toUtf8());
            if (value.isEmpty())
                continue;
            if (key == QLatin1String("path"))
                return value;
            if (key == QLatin1String("abstract"))
                return '\0' + value;
        }
    }
    return std::nullopt;
}

} // namespace platform::Bus

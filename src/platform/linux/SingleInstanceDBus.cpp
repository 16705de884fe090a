#include "platform/SingleInstance.h"

#include "OrvintaAdaptor.h"
#include "platform/Bus.h"

#include <QDBusMessage>
#include <QEventLoop>
#include <QTimer>

namespace platform {

namespace {

// A running copy answers at once; one that does not within this is stuck.
constexpr int kHandOverTimeoutMs = 10000;
// How long a request for the name may stay unanswered and still count: a copy that went on alone
// meanwhile takes the name when the answer gives it.
constexpr int kRequestTimeoutMs = 25000;
const QString kInterface = QStringLiteral("com.orvinta.Orvinta");

// The bus's own service, which hands out names.
QDBusMessage toBus(const QString& method)
{
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"), method);
}

// RequestName's flag and answers.
constexpr uint kDoNotQueue = 4;
constexpr uint kPrimaryOwner = 1;
constexpr uint kAlreadyOwner = 4;

} // namespace

const QString SingleInstance::serviceName = QStringLiteral("com.orvinta.Orvinta");
const QString SingleInstance::objectPath = QStringLiteral("/com/orvinta/Orvinta");

SingleInstance::SingleInstance()
{
    new OrvintaAdaptor(this);
}

SingleInstance::SingleInstance(QDBusConnection bus)
    : m_bus(std::move(bus))
{
    new OrvintaAdaptor(this);
}

SingleInstance::~SingleInstance()
{
    if (!m_owner || !m_bus)
        return;
    // Sent without waiting for the answer, so a bus that stopped answering never holds the quit;
    // the name goes with the connection when the process ends in any case.
    m_bus->send(toBus(QStringLiteral("ReleaseName")) << serviceName);
    m_bus->unregisterObject(objectPath);
}

SingleInstance::Role SingleInstance::claim(int timeoutMs)
{
    m_role.reset();
    m_error.clear();
    QEventLoop wait;
    m_wake = [&wait] { wait.quit(); };
    request(m_bus ? *m_bus : Bus::session());
    if (!m_role) {
        QTimer::singleShot(timeoutMs, &wait, &QEventLoop::quit);
        wait.exec(QEventLoop::ExcludeUserInputEvents);
    }
    m_wake = {};
    if (!m_role) {
        m_role = Role::Alone;
        m_error = QStringLiteral("The session bus did not answer.");
    }
    return *m_role;
}

void SingleInstance::request(QDBusConnection bus)
{
    m_bus = bus;
    // The object is in place before the name is ours, so a launch that finds the name finds it.
    if (!bus.isConnected() || !bus.registerObject(objectPath, this)) {
        answered(bus, Role::Alone, bus.lastError().message());
        return;
    }
    Bus::call(
        bus, toBus(QStringLiteral("RequestName")) << serviceName << kDoNotQueue, this,
        [this, bus](const QDBusMessage& reply) {
            if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != QLatin1String("u")) {
                answered(bus, Role::Alone, reply.errorMessage());
                return;
            }
            const uint code = reply.arguments().constFirst().toUInt();
            answered(bus, code == kPrimaryOwner || code == kAlreadyOwner ? Role::First : Role::Later, QString());
        },
        kRequestTimeoutMs);
}

void SingleInstance::answered(QDBusConnection bus, Role role, const QString& error)
{
    if (role == Role::First)
        m_owner = true;
    else if (bus.isConnected())
        bus.unregisterObject(objectPath);
    // An answer after claim() gave up changes only whether the name is ours.
    if (m_role)
        return;
    m_role = role;
    m_error = error;
    if (m_wake)
        m_wake();
}

bool SingleInstance::handOver(const QStringList& arguments)
{
    if (!m_bus) {
        m_error = QStringLiteral("No session bus.");
        return false;
    }
    QDBusMessage launch = QDBusMessage::createMethodCall(serviceName, objectPath, kInterface, QStringLiteral("Launch"));
    launch << arguments;
    // Waits in an event loop: the copy that answers may be this very process (tests).
    QEventLoop loop;
    std::optional<QDBusMessage> reply;
    Bus::call(
        *m_bus, launch, &loop,
        [&](const QDBusMessage& answer) {
            reply = answer;
            loop.quit();
        },
        kHandOverTimeoutMs);
    if (!reply)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (reply->type() != QDBusMessage::ReplyMessage) {
        m_error = reply->errorMessage();
        return false;
    }
    return true;
}

void SingleInstance::Launch(const QStringList& arguments)
{
    emit launched(arguments);
}

} // namespace platform

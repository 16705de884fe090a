#include "platform/SingleInstance.h"

#include "OrvintaAdaptor.h"
#include "OrvintaProxy.h"

#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QEventLoop>

namespace platform {

namespace {

// A running copy answers at once; one that does not within this is stuck.
constexpr int kHandOverTimeoutMs = 10000;

} // namespace

const QString SingleInstance::serviceName = QStringLiteral("com.orvinta.Orvinta");
const QString SingleInstance::objectPath = QStringLiteral("/com/orvinta/Orvinta");

SingleInstance::SingleInstance(QDBusConnection bus)
    : m_bus(std::move(bus))
{
    new OrvintaAdaptor(this);
}

SingleInstance::~SingleInstance()
{
    if (!m_owner)
        return;
    m_bus.unregisterService(serviceName);
    m_bus.unregisterObject(objectPath);
}

SingleInstance::Role SingleInstance::claim()
{
    if (!m_bus.isConnected() || !m_bus.interface())
        return Role::Alone;
    // The object is in place before the name is ours, so a launch that finds the name finds it.
    if (!m_bus.registerObject(objectPath, this))
        return Role::Alone;
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = m_bus.interface()->registerService(
        serviceName, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        m_owner = true;
        return Role::First;
    }
    m_bus.unregisterObject(objectPath);
    if (!reply.isValid()) {
        m_error = reply.error().message();
        return Role::Alone;
    }
    return Role::Later;
}

bool SingleInstance::handOver(const QStringList& arguments)
{
    ComOrvintaOrvintaInterface running(serviceName, objectPath, m_bus);
    running.setTimeout(kHandOverTimeoutMs);
    // Waits in an event loop: the copy that answers may be this very process (tests).
    QDBusPendingCallWatcher call(running.Launch(arguments));
    if (!call.isFinished()) {
        QEventLoop loop;
        connect(&call, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (call.isError()) {
        m_error = call.error().message();
        return false;
    }
    return true;
}

void SingleInstance::Launch(const QStringList& arguments)
{
    emit launched(arguments);
}

} // namespace platform

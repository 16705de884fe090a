/*
 * Reports every message as handled, which keeps Qt from sending the error reply an unhandled call
 * would get, so the caller is left waiting.
 */
#include "support/SilentDBusService.h"

#include <QDBusMessage>

namespace testing::orvinta {

SilentDBusService::SilentDBusService(QDBusConnection bus, const QString& name)
    : m_bus(std::move(bus))
    , m_name(name)
{
    // Objects come first, so whoever sees the name finds them there; if that fails, the name is
    // not requested.
    m_registered = m_bus.registerVirtualObject("/", this, QDBusConnection::SubPath) && m_bus.registerService(name);
}

SilentDBusService::~SilentDBusService()
{
    m_bus.unregisterService(m_name);
    m_bus.unregisterObject("/", QDBusConnection::UnregisterTree);
}

bool SilentDBusService::handleMessage(const QDBusMessage& message, const QDBusConnection&)
{
    if (message.type() == QDBusMessage::MethodCallMessage)
        ++m_calls;
    // Taken, and left unanswered.
    return true;
}

QString SilentDBusService::introspect(const QString&) const
{
    return {};
}

} // namespace testing::orvinta

/*
 * Writes and reads Secret as a D-Bus structure and registers it and Attributes with Qt's meta-type
 * system, so that both can travel as typed D-Bus values.
 */
#include "platform/linux/SecretServiceTypes.h"

#include <QDBusMetaType>
#include <mutex>

namespace platform::secretservice {

QDBusArgument& operator<<(QDBusArgument& argument, const Secret& secret)
{
    argument.beginStructure();
    argument << secret.session << secret.parameters << secret.value << secret.contentType;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, Secret& secret)
{
    argument.beginStructure();
    // The fields are read in the order they are written above; the two must change together.
    argument >> secret.session >> secret.parameters >> secret.value >> secret.contentType;
    argument.endStructure();
    return argument;
}

void registerTypes()
{
    static std::once_flag once;
    std::call_once(once, [] {
        qDBusRegisterMetaType<Secret>();
        qDBusRegisterMetaType<Attributes>();
    });
}

} // namespace platform::secretservice

#pragma once

#include <QByteArray>
#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QMap>
#include <QString>

namespace platform::secretservice {

// A secret as the Secret Service carries it: D-Bus signature (oayays).
struct Secret {
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};

// Item attributes: a{ss}.
using Attributes = QMap<QString, QString>;

QDBusArgument& operator<<(QDBusArgument& argument, const Secret& secret);
const QDBusArgument& operator>>(const QDBusArgument& argument, Secret& secret);

// Makes the types above known to Qt D-Bus; safe to call from any thread, any number of times.
void registerTypes();

} // namespace platform::secretservice

Q_DECLARE_METATYPE(platform::secretservice::Secret)

#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QString>
#include <atomic>

namespace testing::orvinta {

// A D-Bus service that takes every method call to any of its objects and never replies, like a
// peer that has hung: for a caller that must give up on it rather than wait.
class SilentDBusService : public QDBusVirtualObject {
    Q_OBJECT
public:
    // Owns name on bus (a connection of the caller's own) with every object path under "/".
    SilentDBusService(QDBusConnection bus, const QString& name);
    ~SilentDBusService() override;

    bool isRegistered() const { return m_registered; }
    // Method calls received so far.
    int calls() const { return m_calls; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;
    QString introspect(const QString& path) const override;

private:
    QDBusConnection m_bus;
    QString m_name;
    bool m_registered = false;
    std::atomic<int> m_calls { 0 };
};

} // namespace testing::orvinta

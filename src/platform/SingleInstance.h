#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace platform {

// One running copy of the program per session. The first copy owns a well-known name on the
// session bus; a later launch hands its command line to that copy and ends. Nothing here waits
// on the bus for long: a bus that does not answer leaves this copy running alone, and quitting
// lets go of the name without waiting for the bus.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    static const QString serviceName;
    static const QString objectPath;
    // How long a launch waits for the bus to say whether another copy runs.
    static constexpr int kClaimTimeoutMs = 2000;

    enum class Role {
        // This copy owns the name and hears of later launches.
        First,
        // Another copy owns the name: hand the arguments over and end.
        Later,
        // No session bus, or none that answered in time: nothing to agree with, so this copy runs.
        Alone,
    };

    // On the session bus (Bus::session()).
    SingleInstance();
    explicit SingleInstance(QDBusConnection bus);
    ~SingleInstance() override;

    // Asks for the name and waits up to timeoutMs for the answer. Should a late answer give the
    // name to a copy that went on Alone, it owns the name from then on.
    Role claim(int timeoutMs = kClaimTimeoutMs);
    // Gives arguments to the copy that owns the name and waits for it to take them. False when it
    // did not; errorText() then says why.
    bool handOver(const QStringList& arguments);
    QString errorText() const { return m_error; }

public slots:
    // The bus method a later launch calls.
    void Launch(const QStringList& arguments);

signals:
    // A later launch handed over its arguments.
    void launched(const QStringList& arguments);

private:
    void request(QDBusConnection bus);
    void answered(QDBusConnection bus, Role role, const QString& error);

    std::optional<QDBusConnection> m_bus;
    bool m_owner = false;
    std::optional<Role> m_role;
    QString m_error;
    // Set while claim() waits.
    std::function<void()> m_wake;
};

} // namespace platform

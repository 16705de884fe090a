#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>

namespace platform {

// One running copy of the program per session. The first copy owns a well-known name on the
// session bus; a later launch hands its command line to that copy and ends.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    static const QString serviceName;
    static const QString objectPath;

    enum class Role {
        // This copy owns the name and hears of later launches.
        First,
        // Another copy owns the name: hand the arguments over and end.
        Later,
        // No session bus: nothing to agree with, so this copy runs.
        Alone,
    };

    explicit SingleInstance(QDBusConnection bus);
    ~SingleInstance() override;

    Role claim();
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
    QDBusConnection m_bus;
    bool m_owner = false;
    QString m_error;
};

} // namespace platform

#pragma once

#include <QDBusConnection>
#include <QFile>
#include <QObject>
#include <QString>
#include <vector>

namespace testing::orvinta {

// The session object of logind, as far as backlight writes go: it records each SetBrightness
// call and, like logind, writes the level into the device's sysfs file under `classDir`.
class FakeLogind : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Session")
public:
    struct Call {
        QString subsystem;
        QString name;
        uint value;
        bool operator==(const Call&) const = default;
    };

    explicit FakeLogind(QString classDir)
        : m_classDir(std::move(classDir))
    {
    }

    bool registerOn(QDBusConnection bus)
    {
        return bus.registerService("org.freedesktop.login1")
            && bus.registerObject("/org/freedesktop/login1/session/auto", this, QDBusConnection::ExportAllSlots);
    }

    std::vector<Call> calls;

public slots:
    void SetBrightness(const QString& subsystem, const QString& name, uint value)
    {
        calls.push_back({ subsystem, name, value });
        QFile file(m_classDir + "/" + name + "/brightness");
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray::number(value));
    }

private:
    QString m_classDir;
};

} // namespace testing::orvinta

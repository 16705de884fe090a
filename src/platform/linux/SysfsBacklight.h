#pragma once

#include "platform/Backlight.h"

#include <QDBusConnection>
#include <QString>

namespace platform {

// The backlight under /sys/class/backlight, preferring firmware over platform over raw
// interfaces (a firmware or platform one drives the built-in panel). Reads come from sysfs;
// writes go through logind's SetBrightness, which needs no privilege for the seat's user, or
// straight to sysfs when logind refuses and the file is writable.
class SysfsBacklight : public Backlight {
public:
    SysfsBacklight(QString classDir, QDBusConnection systemBus);

    std::optional<double> get() override;
    void set(double brightness) override;

private:
    struct Device {
        QString name;
        qint64 max = 0;
    };
    std::optional<Device> builtinDevice() const;
    std::optional<qint64> readNumber(const QString& device, const QString& file) const;

    QString m_classDir;
    QDBusConnection m_bus;
};

} // namespace platform

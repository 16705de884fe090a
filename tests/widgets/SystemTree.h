#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace testing::orvinta {

// A folder tree standing in for /proc and /sys under a temporary root.
class SystemTree {
public:
    QString root() const { return m_dir.path(); }
    QString path(const QString& relative) const { return m_dir.filePath(relative); }

    void write(const QString& relative, const QByteArray& contents)
    {
        QDir().mkpath(QFileInfo(path(relative)).path());
        QFile file(path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(contents);
    }
    // A link as sysfs has them: "device" points at the hardware's folder.
    void link(const QString& relative, const QString& target)
    {
        QDir().mkpath(path(target));
        QDir().mkpath(QFileInfo(path(relative)).path());
        ASSERT_TRUE(QFile::link(path(target), path(relative)));
    }
    // A power supply's attribute files.
    void supply(const QString& name, const QMap<QString, QByteArray>& attributes)
    {
        for (auto it = attributes.begin(); it != attributes.end(); ++it)
            write("sys/class/power_supply/" + name + "/" + it.key(), it.value() + "\n");
    }
    // A network interface's byte counters; with a device link when it stands for hardware.
    void interface(const QString& name, bool device, const QByteArray& rx, const QByteArray& tx)
    {
        setCounters(name, rx, tx);
        if (device)
            link("sys/class/net/" + name + "/device", "sys/devices/pci0000:00/" + name);
    }
    void setCounters(const QString& name, const QByteArray& rx, const QByteArray& tx)
    {
        write("sys/class/net/" + name + "/statistics/rx_bytes", rx + "\n");
        write("sys/class/net/" + name + "/statistics/tx_bytes", tx + "\n");
    }
    // The aggregate processor line of /proc/stat.
    void setTicks(quint64 busy, quint64 idle)
    {
        write("proc/stat", "cpu  " + QByteArray::number(busy) + " 0 0 " + QByteArray::number(idle) + " 0 0 0 0 0 0\n");
    }

private:
    QTemporaryDir m_dir;
};

} // namespace testing::orvinta

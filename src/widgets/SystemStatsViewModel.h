#pragma once

#include "widgets/BatteryInfo.h"
#include "widgets/CPUTicks.h"
#include "widgets/SystemReader.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>
#include <optional>

// The system monitor's figures, refreshed every 1.5 s while the card is on screen: processor,
// memory, disk, network rates with short histories, battery.
class SystemStatsViewModel : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 1500;
    static constexpr qsizetype kHistory = 40;

    // Reads the machine below root and the disk that holds diskPath.
    explicit SystemStatsViewModel(QString root = QStringLiteral("/"), QString diskPath = QStringLiteral("/"),
        QObject* parent = nullptr);

    double cpu() const { return m_cpu; }
    double memUsed() const { return m_memUsed; }
    double memTotal() const { return m_memTotal; }
    double diskUsed() const { return m_diskUsed; }
    double diskTotal() const { return m_diskTotal; }
    double diskFree() const { return m_diskFree; }
    // Bytes per second over all physical interfaces.
    double down() const { return m_down; }
    double up() const { return m_up; }
    // The latest rates, oldest first.
    const QList<double>& downHistory() const { return m_downHistory; }
    const QList<double>& upHistory() const { return m_upHistory; }
    const std::optional<BatteryInfo>& battery() const { return m_battery; }
    // Seconds since boot, read when asked.
    std::optional<double> uptime() const;
    bool isRunning() const { return m_timer.isActive(); }

    // Refreshes now and then every 1.5 s; does nothing while already running.
    void start();
    // Stops refreshing and forgets the previous processor and network sample times, so the next
    // start begins afresh; the figures stay.
    void stop();
    // One refresh; the timer's work.
    void tick();

signals:
    // After every refresh.
    void changed();

private:

    QString m_root;
    QString m_diskPath;
    double m_cpu = 0;
    double m_memUsed = 0;
    double m_memTotal = 0;
    double m_diskUsed = 0;
    double m_diskTotal = 0;
    double m_diskFree = 0;
    double m_down = 0;
    double m_up = 0;
    QList<double> m_downHistory;
    QList<double> m_upHistory;
    std::optional<BatteryInfo> m_battery;
    QTimer m_timer;
    std::optional<CPUTicks> m_lastTicks;
    QMap<QString, SystemReader::NetCounter> m_lastNet;
    std::optional<QDateTime> m_lastNetTime;
};

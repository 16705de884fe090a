#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTimeZone>
#include <QTimer>
#include <optional>

namespace platform {
class Defaults;
}

// Measures how long each application is in front while the user is at the machine: every 5 s,
// when there was input in the last 120 s, the application in front is credited 5 s under
// today's day key ("yyyy-MM-dd", local time). Kept in the settings under "screentime_v1", at
// most 30 days.
class ScreenTimeService : public QObject {
    Q_OBJECT
public:
    static constexpr auto kDefaultsKey = "screentime_v1";
    static constexpr int kIntervalMs = 5000;
    static constexpr double kCredit = 5;
    static constexpr double kIdleLimit = 120;
    static constexpr qsizetype kDays = 30;

    // Day key -> application name -> seconds.
    using Store = QMap<QString, QMap<QString, double>>;
    using AppTime = QPair<QString, double>;
    using DayTime = QPair<QDateTime, double>;

    // Loads the store from defaults. Days are counted in zone, or in the system's local time
    // (as it is at each sample) without one.
    explicit ScreenTimeService(
        platform::Defaults& defaults, std::optional<QTimeZone> zone = std::nullopt, QObject* parent = nullptr);

    // The program's instance, on the program's settings; created and loaded on first use.
    static ScreenTimeService& shared();

    // Starts sampling every 5 s; does nothing when it already runs. Takes no sample itself.
    void start();
    bool isRunning() const { return m_timer.isActive(); }
    // One sample; the timer's work.
    void tick();

    // Seconds stored for the day t falls on.
    double total(const QDateTime& t) const;
    // That day's applications, most seconds first.
    QList<AppTime> apps(const QDateTime& t) const;
    // The seven days up to today, oldest first, with their totals.
    QList<DayTime> week() const;
    // The applications of those seven days with their sums, most seconds first.
    QList<AppTime> weekApps() const;
    // Grows by one with each counted sample.
    qint64 revision() const { return m_revision; }
    const Store& store() const { return m_store; }

signals:
    void revisionChanged(qint64 revision);

private:
    QString dayKey(const QDateTime& t) const;
    QDateTime local(const QDateTime& t) const;
    void load();
    void save();

    platform::Defaults& m_defaults;
    std::optional<QTimeZone> m_zone;
    Store m_store;
    QTimer m_timer;
    qint64 m_revision = 0;
};

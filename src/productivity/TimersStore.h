#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <optional>

// The timers (pomodoro, countdown, stopwatch). For now it only answers what the closed-notch
// pill asks: no timer runs yet.
class TimersStore : public QObject {
    Q_OBJECT
public:
    TimersStore() = default;
    static TimersStore& shared();

    // The running timer's remaining or elapsed time as shown on the notch; none when no timer runs.
    std::optional<QString> activeSummary(const QDateTime& now) const;
};

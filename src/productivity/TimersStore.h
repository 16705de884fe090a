#pragma once

#include "productivity/CountdownEngine.h"
#include "productivity/PomodoroEngine.h"
#include "productivity/StopwatchEngine.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>
#include <optional>

class LiveActivityCenter;
class SoundEngine;

namespace platform {
class Defaults;
}

// The pomodoro, countdown and stopwatch, and what happens around them: the ticker that ends
// phases on time and beats as the running time's whole second changes, alerts, today's focus sessions and glasses of water, the water
// reminder, the focus sound, and the one-line summary the closed notch shows. Main thread only.
class TimersStore : public QObject {
    Q_OBJECT
public:
    TimersStore(platform::Defaults& defaults, SoundEngine& sounds, LiveActivityCenter& center, QObject* parent = nullptr);
    ~TimersStore() override;
    // Made on first use (by the timers tab or the pill), never destroyed.
    static TimersStore& shared();

    const PomodoroEngine& pomodoro() const { return m_pomodoro; }
    const CountdownEngine& countdown() const { return m_countdown; }
    const StopwatchEngine& stopwatch() const { return m_stopwatch; }

    void pomodoroStartPause();
    void pomodoroSkip();
    // The first focus phase with no sessions counted; today's count stays.
    void pomodoroReset();
    // Stored always; applied only while the pomodoro is not running.
    void pomodoroSetPreset(PomodoroPreset preset);

    void countdownStartPause();
    void countdownReset();
    // Only while the countdown is not running: 1…600 minutes.
    void countdownSetLength(qint64 minutes);

    void stopwatchStartStop();
    void stopwatchLap();
    void stopwatchReset();

    bool waterReminder() const { return m_waterReminder; }
    // Stores the switch and replaces the repeating "orvinta.water" request; switches itself off
    // when notifications cannot be shown.
    void setWaterReminder(bool on);
    // The ambient room played while a focus phase runs; empty for none.
    const QString& focusSound() const { return m_focusSound; }
    void setFocusSound(const QString& roomId);

    qint64 glasses() const;
    // Stores max(0, count) for today.
    void setGlasses(qint64 count);
    qint64 sessionsToday() const;

    // The running timer's time without a label; none while every timer is paused or stopped.
    std::optional<QString> activeSummary(const QDateTime& now) const;
    // Milliseconds until activeSummary shows another value; none while no timer runs.
    std::optional<qint64> msUntilSummaryChanges(const QDateTime& now) const;

    bool tickerRunning() const { return m_ticker != nullptr; }
    // One beat of the ticker: ends a pomodoro phase or the countdown when due and alerts.
    void tick();

signals:
    // Any engine, counter or setting of the store changed, or the ticker beat.
    void changed();

private:
    void ensureTicker();
    void scheduleTick();
    void alert(const QString& title, const QString& body);
    void addFocusSessionToday();
    void requestNotificationsOnce();
    void updateWaterReminder();
    void reconcileFocusSound(const std::optional<QString>& oldRoom);
    void turnOffOwnedRoom();
    QString todayKey() const;

    platform::Defaults& m_defaults;
    SoundEngine& m_sounds;
    LiveActivityCenter& m_center;
    PomodoroEngine m_pomodoro;
    CountdownEngine m_countdown;
    StopwatchEngine m_stopwatch;
    bool m_waterReminder = false;
    QString m_focusSound;
    std::optional<QString> m_ownedRoom;
    std::unique_ptr<QTimer> m_ticker;
    bool m_askedForNotifications = false;
    // Tells a late authorisation answer apart from the switch's latest change.
    quint64 m_waterGeneration = 0;
};

#pragma once

#include "media/SoundRoom.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <memory>
#include <optional>

namespace platform {
class LoopingAudio;
class LoopingPlayer;
}

// The ambient-sound mixer: up to eight looping rooms, one volume for all of them and a sleep
// timer that fades everything out and stops it. Main thread only.
class SoundEngine : public QObject {
    Q_OBJECT
public:
    explicit SoundEngine(platform::LoopingAudio& audio, QObject* parent = nullptr);
    // Made on first use, never destroyed.
    static SoundEngine& shared();

    // The rooms offered, in tile order.
    static const QList<SoundRoom>& rooms();

    const QSet<QString>& active() const { return m_active; }
    double volume() const { return m_volume; }
    // Whole minutes left on the sleep timer, rounded up; nothing when no timer runs.
    std::optional<int> minutesLeft() const { return m_minutesLeft; }

    // Switches a room on (fading up) or off (fading down, then pausing). A room whose sound
    // cannot be loaded does nothing.
    void toggle(const QString& id);
    // Starts or restarts the sleep timer for `minutes`; nothing cancels it.
    void setTimer(std::optional<int> minutes);
    // The level of every playing room, 0...1, applied at once.
    void setVolume(double volume);

signals:
    void activeChanged();
    void volumeChanged(double volume);
    void minutesLeftChanged(std::optional<int> minutesLeft);

private slots:
    // One beat of the sleep timer, every second while it runs.
    void sleepTimerTick();

private:
    std::shared_ptr<platform::LoopingPlayer> player(const QString& id);
    void applyVolume();
    void setMinutesLeft(std::optional<int> minutes);

    platform::LoopingAudio& m_audio;
    QSet<QString> m_active;
    double m_volume = 0.6;
    std::optional<int> m_minutesLeft;
    QHash<QString, std::shared_ptr<platform::LoopingPlayer>> m_players;
    QTimer m_fadeTimer;
    std::optional<QDateTime> m_fadeEnd;
    bool m_fadingOut = false;
};

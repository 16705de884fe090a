/*
 * Plays looping sounds at one shared level and ends them with a sleep timer. Players are made on
 * first use and kept, so a room switched off is only paused; the set of active ids decides which
 * rooms volume changes and the timer act on. Each second the timer compares the clock with a
 * stored end, fades the active rooms during the last ten seconds, then pauses them and empties the
 * set.
 */
#include "media/SoundEngine.h"

#include "platform/Clock.h"
#include "platform/LoopingAudio.h"
#include "platform/Platform.h"

#include <cmath>
#include <limits>

namespace {

constexpr double kSwitchFadeSeconds = 0.8;
// Longer than the 0.8 s switch fade, so the pause falls after the sound has faded.
constexpr int kPauseAfterFadeMs = 900;
constexpr double kFinalFadeSeconds = 10.0;

} // namespace

SoundEngine::SoundEngine(platform::LoopingAudio& audio, QObject* parent)
    : QObject(parent)
    , m_audio(audio)
{
    m_fadeTimer.setInterval(1000);
    connect(&m_fadeTimer, &QTimer::timeout, this, &SoundEngine::sleepTimerTick);
}

SoundEngine& SoundEngine::shared()
{
    static auto* engine = new SoundEngine(platform::Platform::get<platform::LoopingAudio>());
    return *engine;
}

const QList<SoundRoom>& SoundEngine::rooms()
{
    static const QList<SoundRoom> table {
        { "rain", "Rain", "cloud.rain.fill" },
        { "ocean", "Ocean", "water.waves" },
        { "wind", "Wind", "wind" },
        { "fire", "Fire", "flame.fill" },
        { "forest", "Forest", "tree.fill" },
        { "lofi", "Lo-fi", "music.note" },
        { "crickets", "Night", "moon.stars.fill" },
        { "noise", "Brown", "waveform" },
    };
    return table;
}

std::shared_ptr<platform::LoopingPlayer> SoundEngine::player(const QString& id)
{
    if (auto found = m_players.value(id))
        return found;
    // A failed load is not remembered, so the next toggle tries again.
    auto made = m_audio.makePlayer("room_" + id);
    if (!made)
        return nullptr;
    made->setVolume(0);
    m_players.insert(id, made);
    return made;
}

void SoundEngine::toggle(const QString& id)
{
    const auto p = player(id);
    if (!p)
        return;
    if (!m_active.contains(id)) {
        m_active.insert(id);
        // During the final fade this makes the next tick begin the fade again with this room
        // included; otherwise the room would stay at its level until the stop.
        m_fadingOut = false;
        // A room switched on again before its pause is still playing, so it rises from its present
        // level instead of dropping to silence first.
        if (!p->isPlaying()) {
            p->setVolume(0);
            p->play();
        }
        p->fadeTo(m_volume, kSwitchFadeSeconds);
        emit activeChanged();
        return;
    }
    m_active.remove(id);
    p->fadeTo(0, kSwitchFadeSeconds);
    emit activeChanged();
    // Pause once the fade is over, unless the room was switched on again meanwhile.
    QTimer::singleShot(kPauseAfterFadeMs, this, [this, id, weak = std::weak_ptr(p)] {
        if (m_active.contains(id))
            return;
        if (auto still = weak.lock())
            still->pause();
    });
}

void SoundEngine::setVolume(double volume)
{
    // NaN would pass through the clamp and differ from every stored level.
    if (!std::isfinite(volume))
        return;
    volume = std::clamp(volume, 0.0, 1.0);
    if (volume == m_volume)
        return;
    m_volume = volume;
    emit volumeChanged(m_volume);
    applyVolume();
}

void SoundEngine::applyVolume()
{
    // A level set now would undo the final fade. The new value is only stored, and is used if the
    // timer is changed or cancelled.
    if (m_fadingOut)
        return;
    for (const QString& id : std::as_const(m_active))
        if (auto p = m_players.value(id))
            p->setVolume(m_volume);
}

void SoundEngine::setTimer(std::optional<int> minutes)
{
    m_fadeTimer.stop();
    // A timer changed or cancelled during its final fade gives the rooms their level back.
    if (m_fadingOut) {
        m_fadingOut = false;
        for (const QString& id : std::as_const(m_active))
            if (auto p = m_players.value(id))
                p->fadeTo(m_volume, kSwitchFadeSeconds);
    }
    if (!minutes) {
        m_fadeEnd.reset();
        setMinutesLeft(std::nullopt);
        return;
    }
    m_fadeEnd = platform::Clock::currentTime().addSecs(qint64(*minutes) * 60);
    setMinutesLeft(*minutes);
    m_fadeTimer.start();
}

void SoundEngine::sleepTimerTick()
{
    if (!m_fadeEnd)
        return;
    const double remaining = double(platform::Clock::currentTime().msecsTo(*m_fadeEnd)) / 1000.0;
    // Rounded up: 61 s left shows 2, 60 s shows 1, and an overdue end shows 0.
    setMinutesLeft(int(std::clamp(std::ceil(remaining / 60.0), 0.0, double(std::numeric_limits<int>::max()))));
    if (remaining <= kFinalFadeSeconds && !m_fadingOut) {
        m_fadingOut = true;
        // The fade lasts as long as the time left, but at least a second if the tick comes late.
        for (const QString& id : std::as_const(m_active))
            if (auto p = m_players.value(id))
                p->fadeTo(0, std::max(remaining, 1.0));
    }
    if (remaining > 0)
        return;
    for (const QString& id : std::as_const(m_active))
        if (auto p = m_players.value(id))
            p->pause();
    const bool hadRooms = !m_active.isEmpty();
    m_active.clear();
    // Must be cleared before setTimer below, which takes a set flag as an interrupted fade and
    // brings the active rooms back up.
    m_fadingOut = false;
    if (hadRooms)
        emit activeChanged();
    setTimer(std::nullopt);
}

void SoundEngine::setMinutesLeft(std::optional<int> minutes)
{
    if (minutes == m_minutesLeft)
        return;
    m_minutesLeft = minutes;
    emit minutesLeftChanged(m_minutesLeft);
}

/*
 * Drives three timer engines from the current clock time and passes on what follows from them.
 * Each public action changes an engine or a stored setting and then emits changed(), which views
 * use to redraw. Starting a pomodoro or countdown arms a single-shot ticker; each beat ends what
 * is due, raises alerts and plans the next beat, until neither runs. The stopwatch needs no ticker
 * because nothing of it falls due. The focus sound is brought in line after each change to the
 * pomodoro's running state or phase, and daily counts are stored beside the day they belong to.
 */
#include "productivity/TimersStore.h"

#include "app/Haptics.h"
#include "media/SoundEngine.h"
#include "panel/LiveActivityCenter.h"
#include "platform/Calendar.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/EventSound.h"
#include "platform/LocalNotifications.h"
#include "platform/Platform.h"
#include "productivity/HydrationLogic.h"
#include "productivity/TimeFormat.h"
#include "productivity/TimerMath.h"

#include <algorithm>

namespace {

const QString kPresetKey = QStringLiteral("pomodoro_preset");
const QString kFocusSoundKey = QStringLiteral("pomodoro_focus_sound");
const QString kWaterReminderKey = QStringLiteral("water_reminder");
const QString kWaterCountKey = QStringLiteral("water_count");
const QString kWaterDayKey = QStringLiteral("water_day");
const QString kSessionsKey = QStringLiteral("pomo_sessions_today");
const QString kSessionsDayKey = QStringLiteral("pomo_sessions_day");
const QString kWaterIdentifier = QStringLiteral("orvinta.water");

platform::LocalNotifications& notifications()
{
    return platform::Platform::get<platform::LocalNotifications>();
}

QDateTime now()
{
    return platform::Clock::currentTime();
}

} // namespace

TimersStore::TimersStore(platform::Defaults& defaults, SoundEngine& sounds, LiveActivityCenter& center, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_sounds(sounds)
    , m_center(center)
{
    m_waterReminder = m_defaults.boolValue(kWaterReminderKey, false);
    m_focusSound = m_defaults.stringValue(kFocusSoundKey, QString());
    // Text that names no preset leaves the engine's default, Classic.
    if (const auto preset = PomodoroPresets::fromRaw(m_defaults.stringValue(kPresetKey, QString())))
        m_pomodoro.setPreset(*preset);
    // The repeating water request kept from the last run is re-armed by the notifications
    // facility as it starts; nothing is added or removed here.
    if (m_waterReminder)
        notifications();
}

TimersStore::~TimersStore() = default;

TimersStore& TimersStore::shared()
{
    static auto* store = new TimersStore(platform::Defaults::shared(), SoundEngine::shared(), LiveActivityCenter::shared());
    return *store;
}

void TimersStore::pomodoroStartPause()
{
    requestNotificationsOnce();
    // The engine must change first: the ticker and the sound below are both decided from its new
    // state.
    m_pomodoro.startPause(now());
    ensureTicker();
    reconcileFocusSound(std::nullopt);
    emit changed();
}

void TimersStore::pomodoroSkip()
{
    // The ticker is not touched: its next beat drops it when nothing else runs.
    m_pomodoro.skip();
    reconcileFocusSound(std::nullopt);
    emit changed();
}

void TimersStore::pomodoroReset()
{
    m_pomodoro.reset();
    reconcileFocusSound(std::nullopt);
    emit changed();
}

void TimersStore::pomodoroSetPreset(PomodoroPreset preset)
{
    m_pomodoro.setPreset(preset);
    m_defaults.setString(kPresetKey, PomodoroPresets::toRaw(preset));
    emit changed();
}

void TimersStore::countdownStartPause()
{
    requestNotificationsOnce();
    m_countdown.startPause(now());
    ensureTicker();
    emit changed();
}

void TimersStore::countdownReset()
{
    m_countdown.reset();
    emit changed();
}

void TimersStore::countdownSetLength(qint64 minutes)
{
    m_countdown.setLengthMinutes(minutes);
    emit changed();
}

void TimersStore::stopwatchStartStop()
{
    m_stopwatch.startStop(now());
    emit changed();
}

void TimersStore::stopwatchLap()
{
    m_stopwatch.lap(now());
    emit changed();
}

void TimersStore::stopwatchReset()
{
    m_stopwatch.reset();
    emit changed();
}

void TimersStore::setWaterReminder(bool on)
{
    m_waterReminder = on;
    updateWaterReminder();
    emit changed();
}

void TimersStore::setFocusSound(const QString& roomId)
{
    // Kept before it is overwritten, so reconcileFocusSound() can tell that the playing room is
    // the one being replaced.
    const QString old = m_focusSound;
    m_focusSound = roomId;
    m_defaults.setString(kFocusSoundKey, roomId);
    reconcileFocusSound(old);
    emit changed();
}

qint64 TimersStore::glasses() const
{
    // A count from another day reads as 0 without being erased; the next write replaces both count
    // and day.
    if (m_defaults.stringValue(kWaterDayKey) != todayKey())
        return 0;
    return m_defaults.intValue(kWaterCountKey, 0);
}

void TimersStore::setGlasses(qint64 count)
{
    m_defaults.setInt(kWaterCountKey, std::max<qint64>(0, count));
    m_defaults.setString(kWaterDayKey, todayKey());
    emit changed();
}

qint64 TimersStore::sessionsToday() const
{
    if (m_defaults.stringValue(kSessionsDayKey) != todayKey())
        return 0;
    return m_defaults.intValue(kSessionsKey, 0);
}

std::optional<QString> TimersStore::activeSummary(const QDateTime& at) const
{
    // The pomodoro comes first, then the countdown, then the stopwatch. msUntilSummaryChanges()
    // must keep this order, or its wait would belong to another timer than the one shown.
    if (m_pomodoro.running)
        return TimeFormat::clock(m_pomodoro.remaining(at));
    if (m_countdown.running)
        return TimeFormat::clock(m_countdown.remaining(at));
    if (m_stopwatch.running)
        return TimeFormat::clock(m_stopwatch.elapsed(at));
    return std::nullopt;
}

std::optional<qint64> TimersStore::msUntilSummaryChanges(const QDateTime& at) const
{
    if (m_pomodoro.running)
        return TimerMath::msUntilNextSecond(m_pomodoro.remaining(at), true);
    if (m_countdown.running)
        return TimerMath::msUntilNextSecond(m_countdown.remaining(at), true);
    if (m_stopwatch.running)
        return TimerMath::msUntilNextSecond(m_stopwatch.elapsed(at), false);
    return std::nullopt;
}

void TimersStore::tick()
{
    const QDateTime t = now();
    if (const auto ended = m_pomodoro.tick(t)) {
        reconcileFocusSound(std::nullopt);
        if (*ended == PomodoroPhase::Focus) {
            addFocusSessionToday();
            // The engine has already moved on, so its phase is now the break to announce.
            const PomodoroPhase next = m_pomodoro.phase;
            alert(QStringLiteral("Focus session done"),
                QStringLiteral("Nice work. Time for %1 (%2 min).")
                    .arg(PomodoroPhases::title(next).toLower())
                    .arg(PomodoroPresets::minutes(m_pomodoro.preset, next)));
        } else {
            alert(QStringLiteral("Break over"), QStringLiteral("Ready for the next focus session?"));
        }
    }
    // Checked separately, so one beat can end both timers and raise both alerts.
    if (m_countdown.tick(t))
        alert(QStringLiteral("Timer done"), QStringLiteral("Your countdown has finished."));
    if (!m_pomodoro.running && !m_countdown.running)
        m_ticker.reset();
    else if (m_ticker)
        scheduleTick();
    emit changed();
}

void TimersStore::ensureTicker()
{
    // After a pause with nothing else running, a ticker already set is left to its last beat.
    if (!m_pomodoro.running && !m_countdown.running)
        return;
    if (!m_ticker) {
        m_ticker = std::make_unique<QTimer>();
        m_ticker->setSingleShot(true);
        // Due exactly when the shown second turns, not up to 5 % early or late.
        m_ticker->setTimerType(Qt::PreciseTimer);
        connect(m_ticker.get(), &QTimer::timeout, this, &TimersStore::tick);
    }
    // A timer started again keeps time from now on: the beat follows.
    scheduleTick();
}

// The next beat comes as a running timer's shown second turns, which is also when a phase or the
// countdown ends: one wake-up a second, none in between.
void TimersStore::scheduleTick()
{
    const QDateTime t = now();
    // 1001 is the longest wait msUntilNextSecond() returns, so the minimum can only shorten it:
    // 12.25 s left on one timer and 5.75 s on the other give 251 and 751, and the beat comes after
    // 251 ms.
    qint64 wait = 1001;
    if (m_pomodoro.running)
        wait = std::min(wait, TimerMath::msUntilNextSecond(m_pomodoro.remaining(t), true));
    if (m_countdown.running)
        wait = std::min(wait, TimerMath::msUntilNextSecond(m_countdown.remaining(t), true));
    m_ticker->start(int(wait));
}

void TimersStore::alert(const QString& title, const QString& body)
{
    platform::Platform::get<platform::EventSound>().play(QStringLiteral("complete"));
    Haptics::tap(platform::HapticPattern::LevelChange);
    m_center.postBanner(title, 6, QStringLiteral("timer"));
    m_center.flash(2.5);
    notifications().post(title, body, this, {}, platform::NotificationSound::Default);
}

void TimersStore::addFocusSessionToday()
{
    // Count first, day second: sessionsToday() compares the stored day with today. With 4 stored
    // yesterday it returns 0 and 1 is written; storing the day first would carry the 4 over and
    // give 5.
    m_defaults.setInt(kSessionsKey, sessionsToday() + 1);
    m_defaults.setString(kSessionsDayKey, todayKey());
}

void TimersStore::requestNotificationsOnce()
{
    // The desktop keeps no per-program permission: asking once only wakes the server.
    if (m_askedForNotifications)
        return;
    m_askedForNotifications = true;
    notifications().requestAuthorization(this, {});
}

void TimersStore::updateWaterReminder()
{
    // Each change takes a new number, which the callback carries. Switching on, off and on again
    // gives 1, 2 and 3, and a late answer to 1 is dropped.
    const quint64 generation = ++m_waterGeneration;
    m_defaults.setBool(kWaterReminderKey, m_waterReminder);
    notifications().removePending(kWaterIdentifier);
    if (!m_waterReminder)
        return;
    // A refusal goes through setWaterReminder(false), which stores the switch as off, removes the
    // request and returns before asking again.
    notifications().requestAuthorization(this, [this, generation](bool granted) {
        if (generation != m_waterGeneration)
            return;
        if (granted)
            notifications().addRepeating(kWaterIdentifier, QStringLiteral("Water break"),
                QStringLiteral("Time for a glass of water."), platform::NotificationSound::None, 1800);
        else
            setWaterReminder(false);
    });
}

void TimersStore::reconcileFocusSound(const std::optional<QString>& oldRoom)
{
    // Only setFocusSound() passes an old room. Without this step the ownership check further down
    // would return early and the old room would go on playing.
    if (oldRoom && *oldRoom != m_focusSound && m_ownedRoom == oldRoom)
        turnOffOwnedRoom();
    if (!m_pomodoro.running || m_pomodoro.phase != PomodoroPhase::Focus || m_focusSound.isEmpty()) {
        turnOffOwnedRoom();
        return;
    }
    // A room that was already on is not claimed, so the end of the focus phase leaves it playing.
    if (m_ownedRoom || m_sounds.active().contains(m_focusSound))
        return;
    m_sounds.toggle(m_focusSound);
    m_ownedRoom = m_focusSound;
}

void TimersStore::turnOffOwnedRoom()
{
    if (!m_ownedRoom)
        return;
    // toggle() flips the state, so a room switched off in the meantime must be skipped or it would
    // start again.
    if (m_sounds.active().contains(*m_ownedRoom))
        m_sounds.toggle(*m_ownedRoom);
    m_ownedRoom.reset();
}

QString TimersStore::todayKey() const
{
    return HydrationLogic::dayKey(now(), platform::Calendar::current());
}

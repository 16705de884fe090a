/*
 * Turns the card's commands into player calls on the service's queue, and the service's reading
 * into the text, cover and colour to show. Toggling and seeking first put the expected state into
 * the service, so the card can answer before the player does, and then queue the real work;
 * skipping only queues work. Each of these sets m_commandOut, and the next reading published uses
 * it to decide whether a silent player is named in the note. Queued work captures copies of the
 * controls and plain values, not the view model.
 */
#include "media/AudioViewModel.h"

#include "media/AudioPlayback.h"
#include "media/MediaBridge.h"
#include "media/NowPlayingService.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/RunThenCallback.h"

#include <QLocale>
#include <QThread>
#include <algorithm>
#include <cmath>

namespace {

// A seek's hold ends this many milliseconds after the seek itself.
constexpr qint64 kSeekHoldMs = 2500;

} // namespace

AudioViewModel::Controls AudioViewModel::Controls::standard()
{
    Controls c;
    c.preferred = &MusicLauncher::preferred;
    c.startPlayback = &MusicLauncher::startPlayback;
    c.anyRunning = &MusicLauncher::anyRunning;
    c.skip = &MusicLauncher::skip;
    c.seek = &MusicLauncher::seek;
    c.pause = &MusicLauncher::pause;
    c.resume = &MusicLauncher::resume;
    c.bridge = [](const QString& command, const QMap<QString, QString>& env) { MediaBridge::run(command, env); };
    c.bridgeInfo = &MediaBridge::info;
    // Blocks the calling thread for a second, so it belongs on the media queue and not on the main
    // thread.
    c.settle = [] { QThread::msleep(1000); };
    return c;
}

AudioViewModel::AudioViewModel(NowPlayingService& service, Controls controls, QObject* parent)
    : QObject(parent)
    , m_service(service)
    , m_controls(std::move(controls))
{
    connect(&m_service, &NowPlayingService::infoChanged, this, &AudioViewModel::readingPublished);
    connect(&m_service, &NowPlayingService::artworkChanged, this,
        [this] { platform::MainQueue::after(0, this, [this] { emit changed(); }); });
}

AudioViewModel::AudioViewModel()
    : AudioViewModel(NowPlayingService::shared())
{
}

void AudioViewModel::start()
{
    m_service.retain();
}

void AudioViewModel::stop()
{
    m_service.release();
}

const NowPlayingInfo& AudioViewModel::info() const
{
    return m_service.info();
}

const QImage& AudioViewModel::artwork() const
{
    return m_service.artwork();
}

void AudioViewModel::togglePlayPause()
{
    NowPlayingInfo current = info();
    // With nothing playing and nothing to resume there is nothing to toggle, so a player is
    // started instead.
    if (!current.playing && !current.resumable()) {
        // Asked here only for the name in the note; the start itself does not use it. An unset
        // function or no player gives "Starting music" with an ellipsis.
        const auto player = m_controls.preferred ? m_controls.preferred() : std::nullopt;
        setNote("Starting " + (player ? player->name : QStringLiteral("music")) + QChar(0x2026));
        NowPlayingService* service = &m_service;
        const Controls controls = m_controls;
        struct Started {
            MusicLauncher::Outcome outcome;
            NowPlayingInfo fresh;
        };
        // The start and the settling wait both block, so they run on the service's queue. Only the
        // callback touches the view model.
        platform::runThenCallback(
            m_service.queue(),
            [service, controls] {
                const MusicLauncher::Outcome outcome = controls.startPlayback();
                // The wait has to come between the start and the reading, or the reading could
                // miss what the player is about to play.
                controls.settle();
                const NowPlayingInfo fresh = controls.bridgeInfo();
                service->apply(fresh);
                return Started { outcome, fresh };
            },
            this, [this](const Started& started) { startFinished(started.outcome, started.fresh); });
        return;
    }
    setNote(QString());
    // A track reported by a player is paused or resumed through its bundle; anything else gets the
    // bridge's toggle.
    const std::optional<QString> target = current.fromPlayer ? std::optional<QString>(current.bundle) : std::nullopt;
    // Shown at once from where the track stands now, not from where the last reading found it.
    const QDateTime now = platform::Clock::currentTime();
    // Must come before playing is flipped, since only a playing track is extrapolated. One read at
    // 30 s ten seconds ago, at rate 1, pauses at 40. The stamp moves along with it, so those ten
    // seconds are not counted twice.
    current.elapsed = position(now);
    current.stamp = now;
    current.playing = !current.playing;
    const bool nowPlaying = current.playing;
    m_service.setInfo(current);
    // Set after setInfo, so that a publish made directly by that call cannot use up the flag meant
    // for the command's own reading.
    m_commandOut = true;
    const Controls controls = m_controls;
    m_service.perform(
        [controls, target, nowPlaying] {
            if (target) {
                if (nowPlaying)
                    controls.resume(*target);
                else
                    controls.pause(*target);
            } else {
                controls.bridge(QStringLiteral("ov_toggle"), {});
            }
        });
}

void AudioViewModel::skip(MusicLauncher::Skip direction)
{
    const NowPlayingInfo& current = info();
    // Worked out before the work is queued, so the route follows the reading at the time of the
    // command.
    const bool webPlaying = current.isWebSession() && current.playing;
    const bool preview = current.bundle.toLower().contains("quicklook") || current.bundle == "com.apple.finder";
    const Controls controls = m_controls;
    m_commandOut = true;
    m_service.perform(
        [controls, direction, webPlaying, preview] {
            // A playing web session bypasses the players and goes to the bridge. Otherwise a
            // running player is tried first and the bridge is used if it returns false. A preview
            // never reaches the bridge.
            if (!webPlaying && controls.anyRunning()) {
                if (controls.skip(direction) || preview)
                    return;
            } else if (preview) {
                return;
            }
            controls.bridge(
                direction == MusicLauncher::Skip::next ? QStringLiteral("ov_next") : QStringLiteral("ov_prev"), {});
        });
}

void AudioViewModel::seek(double seconds)
{
    // NaN and infinities are dropped before they can become the published elapsed time or a player
    // command.
    if (!std::isfinite(seconds))
        return;
    const QDateTime now = platform::Clock::currentTime();
    NowPlayingInfo current = info();
    current.elapsed = seconds;
    current.stamp = now;
    m_service.setInfo(current);
    m_service.setHeld(SeekHold { seconds, now, now.addMSecs(kSeekHoldMs) });
    const bool webPlaying = current.isWebSession() && current.playing;
    const Controls controls = m_controls;
    m_commandOut = true;
    m_service.perform(
        [controls, seconds, webPlaying] {
            // The order of the tests matters: the player is asked to seek only when no web session
            // plays and some player runs. A false answer falls through to the bridge.
            if (!webPlaying && controls.anyRunning() && controls.seek(seconds))
                return;
            // The shortest text that reads back as the same number, with a decimal point in any
            // locale: 61.5 is sent as "61.5".
            controls.bridge(QStringLiteral("ov_seek"),
                { { QStringLiteral("OV_SEEK"), QString::number(seconds, 'g', QLocale::FloatingPointShortest) } });
        });
}

bool AudioViewModel::pausedWebSession() const
{
    return info().isWebSession() && !info().playing;
}

QString AudioViewModel::headline() const
{
    const NowPlayingInfo& i = info();
    if (!i.available)
        return QStringLiteral("Media controls unavailable");
    // A paused web session keeps its title to itself; the byline, progress and cover are withheld
    // by the same test.
    if (pausedWebSession())
        return QStringLiteral("Not Playing");
    if (!i.title.isEmpty())
        return i.title;
    return i.playing ? QStringLiteral("Playing") : QStringLiteral("Not Playing");
}

std::optional<AudioViewModel::SecondLine> AudioViewModel::secondLine() const
{
    // A note takes the line from the byline, even in a paused web session.
    if (!m_note.isEmpty())
        return SecondLine { m_note, true };
    const QString byline = info().byline();
    if (!byline.isEmpty() && !pausedWebSession())
        return SecondLine { byline, false };
    return std::nullopt;
}

bool AudioViewModel::showsProgress() const
{
    return info().duration > 0 && !info().title.isEmpty() && !pausedWebSession();
}

QImage AudioViewModel::cover() const
{
    return pausedWebSession() ? QImage() : artwork();
}

QColor AudioViewModel::tint() const
{
    // Without artwork there is no average, and a faint white is used instead.
    if (const auto average = AudioPlayback::averageColor(artwork()))
        return *average;
    QColor fallback(255, 255, 255);
    fallback.setAlphaF(0.15f);
    return fallback;
}

double AudioViewModel::position(const QDateTime& now) const
{
    const NowPlayingInfo& i = info();
    return AudioPlayback::position(i.duration, i.elapsed, i.playing, i.rate, i.stamp, now);
}

// Replaces the "Starting" note, trying the most specific explanation first and clearing the note
// when none applies. An empty outcome must carry its player, whose name the note uses.
void AudioViewModel::startFinished(const MusicLauncher::Outcome& outcome, const NowPlayingInfo& fresh)
{
    const bool playing = fresh.playing;
    const bool track = !fresh.title.isEmpty();
    // A player that did not answer may be the one that would have played: it is named rather
    // than taken for missing or empty, and the note goes once it answers.
    if (sayIfSilent(fresh))
        return;
    // A player the table does not know may have answered by now (one that hung a moment ago,
    // say): then a music app was found after all.
    if (!outcome.player && !track && !playing)
        setNote(QStringLiteral("No music app found. Install Spotify or Rhythmbox."));
    else if (outcome.empty && !playing)
        setNote(outcome.player->name + " has nothing to play. Add some music.");
    else
        setNote(QString());
}

bool AudioViewModel::sayIfSilent(const NowPlayingInfo& fresh)
{
    // A track or playback in the reading outweighs any silent player, since there is then no
    // missing track to explain.
    if (fresh.playing || !fresh.title.isEmpty() || fresh.silentPlayers.isEmpty())
        return false;
    setNote(MusicLauncher::shownName(fresh.silentPlayers.first()) + QStringLiteral(" is not responding."));
    // Has to follow setNote, which clears this list.
    m_notAnswering = fresh.silentPlayers;
    return true;
}

void AudioViewModel::readingPublished()
{
    // The first reading published after a command comes after the command ran (the service
    // drops any begun before it). When it found no track because a player did not answer, the
    // command went unanswered too, and the card says so rather than that nothing plays.
    if (std::exchange(m_commandOut, false))
        sayIfSilent(info());
    if (!m_notAnswering.isEmpty()) {
        const QStringList& silent = info().silentPlayers;
        // When sayIfSilent has just filled the list from this same reading, the names match and
        // the note stays. It also stays while one of two named players is still silent.
        const bool stillSilent = std::any_of(m_notAnswering.begin(), m_notAnswering.end(),
            [&](const QString& name) { return silent.contains(name); });
        if (!stillSilent)
            setNote(QString());
    }
    // Passed on a turn later, so watchers see the published values.
    platform::MainQueue::after(0, this, [this] { emit changed(); });
}

void AudioViewModel::setNote(const QString& note)
{
    // Cleared even when the text is unchanged, so a note about something else is not removed when
    // a player answers.
    m_notAnswering.clear();
    if (m_note == note)
        return;
    m_note = note;
    emit changed();
}

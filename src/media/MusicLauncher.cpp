#include "media/MusicLauncher.h"

#include "media/MediaBridge.h"
#include "media/Mpris.h"
#include "platform/Bus.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"

#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

namespace MusicLauncher {

namespace {

constexpr int kLaunchWaitMs = 8000;
constexpr int kSettleMs = 1200;
constexpr int kPlayCheckMs = 600;
const QString kSpotify = "com.spotify.client";

QDBusConnection bus()
{
    return platform::Bus::session();
}

// The bus answers at once; a click on play with nothing to resume asks this on the main thread,
// in one call that waits only briefly, so a bus that stopped answering costs the click no more.
constexpr int kBusAnswerOnMainThreadMs = 500;

std::optional<Player> firstRunning()
{
    const QStringList running = Mpris::playerNames(
        bus(), platform::MainQueue::isMainThread() ? kBusAnswerOnMainThreadMs : Mpris::kCallTimeoutMs);
    for (const Player& player : players()) {
        if (running.contains(player.busName))
            return player;
    }
    return std::nullopt;
}

std::optional<Player> byBundle(const QString& bundleID)
{
    for (const Player& player : players()) {
        if (player.bundleID == bundleID)
            return player;
    }
    return std::nullopt;
}

QString decimal(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// The player's one-line status answer; empty when it is stopped or has no track.
QString statusLine(const Mpris::PlayerState& state, bool durationInMilliseconds)
{
    if (state.status.isEmpty() || state.status == "Stopped" || state.title.isEmpty())
        return {};
    const double duration = durationInMilliseconds ? state.lengthSeconds * 1000.0 : state.lengthSeconds;
    return QStringList { state.title, state.artist, state.album, decimal(duration), decimal(state.positionSeconds),
        state.status.toLower(), state.artUrl }
        .join(u'\t');
}

bool launch(const Player& player)
{
    const QString program = QStandardPaths::findExecutable(player.program);
    if (!program.isEmpty())
        return QProcess::startDetached(program, {});
    const QString gio = QStandardPaths::findExecutable("gio");
    for (const QString& id : player.desktopIds) {
        const QString desktop = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, id + ".desktop");
        if (!desktop.isEmpty() && !gio.isEmpty())
            return QProcess::startDetached(gio, { "launch", desktop });
    }
    return false;
}

void waitUntilRunning(const Player& player)
{
    QDeadlineTimer deadline(kLaunchWaitMs);
    while (!deadline.hasExpired() && !isRunning(player))
        QThread::msleep(100);
}

} // namespace

const QList<Player>& players()
{
    // Rhythmbox stands in for the desktop's own music app.
    static const QList<Player> table {
        { "Spotify", kSpotify, "org.mpris.MediaPlayer2.spotify", "spotify", { "spotify", "com.spotify.Client" } },
        { "Rhythmbox", "org.gnome.Rhythmbox3", "org.mpris.MediaPlayer2.rhythmbox", "rhythmbox",
            { "org.gnome.Rhythmbox3", "rhythmbox" } },
    };
    return table;
}

QString shownName(const QString& busName)
{
    for (const Player& player : players()) {
        if (player.busName == busName)
            return player.name;
    }
    return Mpris::playerName(busName);
}

bool isRunning(const Player& player)
{
    return Mpris::hasOwner(bus(), player.busName);
}

bool isInstalled(const Player& player)
{
    if (!QStandardPaths::findExecutable(player.program).isEmpty())
        return true;
    for (const QString& id : player.desktopIds) {
        if (!QStandardPaths::locate(QStandardPaths::ApplicationsLocation, id + ".desktop").isEmpty())
            return true;
    }
    return false;
}

std::optional<NowPlayingInfo> snapshot()
{
    for (const Player& player : players()) {
        if (!isRunning(player))
            continue;
        const std::optional<Mpris::PlayerState> state = Mpris::read(bus(), player.busName);
        if (!state)
            continue;
        const bool inMilliseconds = player.bundleID == kSpotify;
        const QString line = statusLine(*state, inMilliseconds);
        if (line.isEmpty())
            continue;
        if (auto info = PlayerSnapshot::parse(line, player.bundleID, inMilliseconds, platform::Clock::currentTime()))
            return info;
    }
    return std::nullopt;
}

std::optional<Player> preferred()
{
    if (std::optional<Player> running = firstRunning())
        return running;
    for (const Player& player : players()) {
        if (isInstalled(player))
            return player;
    }
    return std::nullopt;
}

Outcome startPlayback()
{
    const std::optional<Player> player = preferred();
    if (!player)
        return {};
    if (!isRunning(*player) && isInstalled(*player)) {
        if (launch(*player))
            waitUntilRunning(*player);
        QThread::msleep(kSettleMs);
    }
    if (!Mpris::call(bus(), player->busName, "Play")) {
        MediaBridge::toggle();
        return { player, false };
    }
    QThread::msleep(kPlayCheckMs);
    const std::optional<Mpris::PlayerState> state = Mpris::read(bus(), player->busName);
    return { player, !state || !state->isPlaying() };
}

bool skip(Skip direction)
{
    const std::optional<Player> player = firstRunning();
    return player && Mpris::call(bus(), player->busName, direction == Skip::next ? "Next" : "Previous");
}

bool seek(double seconds)
{
    const std::optional<Player> player = firstRunning();
    if (!player)
        return false;
    const std::optional<Mpris::PlayerState> state = Mpris::read(bus(), player->busName);
    return state && Mpris::setPosition(bus(), *state, seconds);
}

void pause(const QString& bundleID)
{
    if (const std::optional<Player> player = byBundle(bundleID))
        Mpris::call(bus(), player->busName, "Pause");
}

void resume(const QString& bundleID)
{
    if (const std::optional<Player> player = byBundle(bundleID))
        Mpris::call(bus(), player->busName, "Play");
}

bool anyRunning()
{
    return firstRunning().has_value();
}

} // namespace MusicLauncher

#pragma once

#include "media/NowPlayingInfo.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Direct control of the two known music players over their MPRIS names: a second source of
// now-playing records, starting playback when nothing plays, and skip, seek, pause and resume
// in the player itself. Everything but preferred() blocks: call on the media queue.
namespace MusicLauncher {

struct Player {
    QString name;     // shown to the user
    QString bundleID; // app id, as in now-playing records
    QString busName;  // its MPRIS name on the session bus
    QString program;  // started to launch it (looked up on PATH; never a shell)
    QStringList desktopIds;
    bool operator==(const Player&) const = default;
};

struct Outcome {
    std::optional<Player> player;
    // The player started but had nothing to play.
    bool empty = false;
};

enum class Skip { next, previous };

// The players in order of preference.
const QList<Player>& players();

// What a player on the bus is called for the user: a known player's name, else its short MPRIS
// name ("vlc", "firefox").
QString shownName(const QString& busName);

// The record of the first running player that has a track, or none.
std::optional<NowPlayingInfo> snapshot();
// The player playback would use: the first running, else the first installed.
std::optional<Player> preferred();
// Starts playback in the preferred player, launching it first when needed. When the player
// refuses, the media bridge's toggle is sent instead.
Outcome startPlayback();
// Skips in the first running player; false when none runs or it failed, so the caller falls back.
bool skip(Skip direction);
// Moves the first running player to seconds; false when none runs or it failed.
bool seek(double seconds);
// Act on the player with exactly this app id; failures are ignored.
void pause(const QString& bundleID);
void resume(const QString& bundleID);
bool anyRunning();

bool isRunning(const Player& player);
bool isInstalled(const Player& player);

} // namespace MusicLauncher

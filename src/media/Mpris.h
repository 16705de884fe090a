#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

// Media players on the session bus (the MPRIS interface). Every call is blocking with a short
// time-out, so a hung player cannot hold its caller for long.
namespace Mpris {

inline constexpr char kPrefix[] = "org.mpris.MediaPlayer2.";
inline constexpr char kPath[] = "/org/mpris/MediaPlayer2";
inline constexpr char kPlayerInterface[] = "org.mpris.MediaPlayer2.Player";
inline constexpr int kCallTimeoutMs = 2000;

// One player's state as read at one moment. Texts never hold tabs or line breaks.
struct PlayerState {
    QString busName;
    QString status; // "Playing", "Paused", "Stopped"
    QString title;
    QString artist; // several artists joined by ", "
    QString album;
    QString trackId;
    QString artUrl;
    double lengthSeconds = 0;
    double positionSeconds = 0;
    double rate = 1;
    bool hasMetadata = false;

    bool isPlaying() const { return status == "Playing"; }
};

// Player bus names in the bus's order; none when the bus did not answer within timeoutMs.
QStringList playerNames(const QDBusConnection& bus, int timeoutMs = kCallTimeoutMs);
bool hasOwner(const QDBusConnection& bus, const QString& name);
std::optional<PlayerState> read(const QDBusConnection& bus, const QString& busName);
// The player media keys act on: the one the playerctl daemon names when it runs, else the first
// that plays, else the first that is paused; empty when there is none. Players that gave no answer
// in time (a hung or stopped process) are added to silent when given.
QString activePlayer(const QDBusConnection& bus, QStringList* silent = nullptr);
// The reply is the bus's time-out: the peer did not answer in time.
bool timedOut(const QDBusMessage& reply);
// Calls a method of the player interface; true when the player answered without an error.
bool call(const QDBusConnection& bus, const QString& busName, const QString& method, const QVariantList& args = {});
// Moves the current track to seconds: SetPosition when the track has an id, else a relative Seek.
bool setPosition(const QDBusConnection& bus, const PlayerState& state, double seconds);
// A player's bus name without the MPRIS prefix and a per-process suffix:
// org.mpris.MediaPlayer2.firefox.instance_1234 → "firefox".
QString playerName(const QString& busName);
// The app id of a player's bus name (org.mpris.MediaPlayer2.spotify → "com.spotify.client");
// unknown players keep their own name.
QString appId(const QString& busName);
// Tabs and line breaks become spaces, so a field cannot break a line- or tab-based format.
QString flatten(QString text);

} // namespace Mpris

/*
 * Runs one named media command against the active player on the session bus and prints results as
 * key=value lines on standard output. run picks the function; each function connects and looks up
 * the player afresh, so nothing is kept between commands. Those that change playback then wait for
 * the player to act, so that a read made afterwards sees the new state.
 */
#include "BridgeCommands.h"

#include "ArtworkFile.h"
#include "app/DecimalText.h"
#include "media/ArtworkSource.h"
#include "media/Mpris.h"
#include "platform/Bus.h"

#include <QDBusConnection>
#include <QDateTime>
#include <QThread>
#include <cstdio>
#include <optional>

namespace BridgeCommands {

namespace {

// Players get this long to act on a command before the caller reads again.
constexpr int kCommandSettleMs = 400;
constexpr int kArtworkTimeoutMs = 5000;

void line(const char* key, const QString& value)
{
    std::printf("%s=%s\n", key, value.toUtf8().constData());
}

// Numbers with six decimals and a point, whatever the locale.
QString number(double value)
{
    return QString::number(value, 'f', 6);
}

// Finds the active player and reads its state. With silent given, it also collects the players
// that did not answer.
std::optional<Mpris::PlayerState> activeState(const QDBusConnection& bus, QStringList* silent = nullptr)
{
    const QString player = Mpris::activePlayer(bus, silent);
    if (player.isEmpty())
        return std::nullopt;
    std::optional<Mpris::PlayerState> state = Mpris::read(bus, player);
    // It answered a moment ago; no answer now is most likely a player that just hung.
    if (!state && silent)
        *silent << player;
    return state;
}

void info()
{
    const QDBusConnection bus = platform::Bus::session();
    if (!bus.isConnected()) {
        line("error", "nolib");
        return;
    }
    QStringList silent;
    const std::optional<Mpris::PlayerState> state = activeState(bus, &silent);
    // Without a player an empty state stands in, so the same keys are printed with empty texts and
    // zeros.
    const Mpris::PlayerState s = state.value_or(Mpris::PlayerState {});
    const bool playing = state && s.isPlaying();
    line("title", s.title);
    line("artist", s.artist);
    line("album", s.album);
    line("duration", number(state ? s.lengthSeconds : 0));
    line("elapsed", number(state ? s.positionSeconds : 0));
    // A paused player may still report a rate of 1; printing 0 keeps a reader from advancing the
    // elapsed time.
    line("rate", number(playing ? s.rate : 0));
    // The moment elapsed was read, in seconds: with elapsed 10 and rate 1, a reader 5 s later can
    // show 15.
    line("timestamp", number(state ? double(QDateTime::currentMSecsSinceEpoch()) / 1000.0 : 0));
    line("bundle", state ? Mpris::flatten(Mpris::appId(s.busName)) : QString());
    line("playing", playing ? "1" : "0");
    line("hasinfo", state && s.hasMetadata ? "1" : "0");
    // Bus names hold no blanks.
    line("silent", silent.join(u' '));
}

void art()
{
    // Stays empty when any step below fails, so the art line is printed in each case.
    QString path;
    const QDBusConnection bus = platform::Bus::session();
    if (bus.isConnected()) {
        const std::optional<Mpris::PlayerState> state = activeState(bus);
        if (state && !state->artUrl.isEmpty()) {
            if (const std::optional<QByteArray> data = ArtworkSource::fetch(state->artUrl, kArtworkTimeoutMs))
                path = ArtworkFile::store(*data);
        }
    }
    line("art", path);
}

void send(const char* method)
{
    const QDBusConnection bus = platform::Bus::session();
    if (!bus.isConnected())
        return;
    const QString player = Mpris::activePlayer(bus);
    const bool sent = !player.isEmpty() && Mpris::call(bus, player, method);
    line("sent", sent ? "1" : "0");
    // Sent before the wait, so the caller gets the result without the 400 ms delay.
    std::fflush(stdout);
    QThread::msleep(kCommandSettleMs);
}

void seek()
{
    // The target comes from the environment, as run takes only a name; without a readable number
    // nothing is sent.
    const std::optional<double> target = DecimalText::read(qEnvironmentVariable("OV_SEEK"));
    const QDBusConnection bus = platform::Bus::session();
    if (!target || !bus.isConnected())
        return;
    if (const std::optional<Mpris::PlayerState> state = activeState(bus)) {
        Mpris::setPosition(bus, *state, *target);
        QThread::msleep(kCommandSettleMs);
    }
}

} // namespace

bool run(const QString& name)
{
    if (name == "ov_info")
        info();
    else if (name == "ov_art")
        art();
    else if (name == "ov_play")
        send("Play");
    else if (name == "ov_pause")
        send("Pause");
    else if (name == "ov_toggle")
        send("PlayPause");
    else if (name == "ov_next")
        send("Next");
    else if (name == "ov_prev")
        send("Previous");
    else if (name == "ov_seek")
        seek();
    else
        return false;
    std::fflush(stdout);
    // True means the name was known, not that the command succeeded; an unknown name prints
    // nothing.
    return true;
}

} // namespace BridgeCommands

#pragma once

#include "platform/DistantPast.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

// What is playing: which track, from which app, whether it plays, how long it is and where it
// stands. Filled by the media bridge or by a player snapshot.
struct NowPlayingInfo {
    QString title;
    QString artist;
    QString album;
    // App id of the app that plays (bridge) or of the player that answered (snapshot).
    QString bundle;
    bool playing = false;
    // The reading succeeded: the bridge ran (whatever it printed), or a player answered.
    bool available = false;
    double duration = 0; // seconds; 0 when unknown
    double elapsed = 0;  // seconds, true at `stamp`
    double rate = 0;
    QDateTime stamp = platform::distantPast();
    bool fromPlayer = false;
    QString artworkURL;
    // Players that did not answer the reading in time (hung or stopped); asked again until they do.
    QStringList silentPlayers;

    bool operator==(const NowPlayingInfo&) const = default;

    // The app id starts with a browser's prefix (case-sensitive, first match decides).
    bool isWebSession() const;
    // A track that its own app can resume: titled, with an app, and no browser tab.
    bool resumable() const;
    // Artist and source name, the empty ones left out, joined by " · ".
    QString byline() const;
    // Display name of the playing app; empty when unknown.
    QString sourceName() const;

    static const QStringList& browserPrefixes();
};

namespace PlayerSnapshot {

// Turns a player's one-line status answer (TAB-separated: title, artist, album, duration,
// position, state[, artwork address]) into a record; none for a stopped player or a short or
// nameless answer.
std::optional<NowPlayingInfo> parse(const QString& text, const QString& bundle, bool durationInMilliseconds,
    const QDateTime& now);

} // namespace PlayerSnapshot

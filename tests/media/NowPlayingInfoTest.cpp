/*
 * Checks the now-playing record in two parts: what it derives from its own fields, and how a
 * player's tab-separated text becomes such a record. Both parts are tables whose rows run through
 * one loop, with the row named in the trace so that a failure can be placed. Parsing gets the
 * bundle, the unit of the duration and the current time as arguments, so no clock, player or
 * service is needed here.
 */
#include "media/NowPlayingInfo.h"

#include <gtest/gtest.h>

namespace {

// Passed to the parser as the current time, so that the stamp can be compared for equality instead
// of within a tolerance.
const QDateTime kNow(QDate(2026, 3, 14), QTime(9, 30), QTimeZone::utc());

NowPlayingInfo withBundle(const QString& bundle, const QString& title = {}, const QString& artist = {})
{
    NowPlayingInfo info;
    info.bundle = bundle;
    info.title = title;
    info.artist = artist;
    return info;
}

} // namespace

TEST(NowPlayingInfoTest, DefaultRecordIsEmptyAndUnavailable)
{
    const NowPlayingInfo info;
    EXPECT_TRUE(info.title.isEmpty());
    EXPECT_FALSE(info.available);
    EXPECT_FALSE(info.playing);
    EXPECT_FALSE(info.fromPlayer);
    EXPECT_EQ(info.stamp, platform::distantPast());
    EXPECT_EQ(info.duration, 0);
}

TEST(NowPlayingInfoTest, DerivedPropertiesFollowTheAppId)
{
    struct Case {
        const char* bundle;
        const char* title;
        const char* artist;
        bool web;
        bool resumable;
        const char* source;
        const char* byline;
    };
    // A row is resumable only if it has a bundle and a title and is not a web session: "vlc" fails
    // for want of a title, the last row for want of a bundle. Names also match inside longer ids,
    // as with the Chrome beta and Rhythmbox3. A browser may be recognised without having a name,
    // as the zen row shows; its source and byline are then empty.
    const Case cases[] = {
        { "com.apple.Music", "Song", "Band", false, true, "Apple Music", "Band · Apple Music" },
        { "com.apple.Safari", "Clip", "", true, false, "Safari", "Safari" },
        // Case matters for the browser test but not for the name.
        { "com.apple.safari", "Clip", "", false, true, "Safari", "Safari" },
        { "com.google.Chrome.beta", "Clip", "Chan", true, false, "Chrome", "Chan · Chrome" },
        { "com.spotify.client", "Song", "", false, true, "Spotify", "Spotify" },
        { "org.mozilla.firefox", "Tab", "", true, false, "Firefox", "Firefox" },
        { "app.zen-browser.zen", "Tab", "", true, false, "", "" },
        { "company.thebrowser.Browser", "Tab", "", true, false, "Arc", "Arc" },
        { "org.gnome.Rhythmbox3", "Song", "Band", false, true, "Rhythmbox", "Band · Rhythmbox" },
        { "vlc", "", "Band", false, false, "", "Band" },
        { "", "Song", "", false, false, "", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bundle);
        const NowPlayingInfo info = withBundle(c.bundle, c.title, c.artist);
        EXPECT_EQ(info.isWebSession(), c.web);
        EXPECT_EQ(info.resumable(), c.resumable);
        EXPECT_EQ(info.sourceName(), QString::fromUtf8(c.source));
        // The byline joins artist and source with " · " and drops the separator when either is
        // empty. That dot is outside ASCII, hence the explicit UTF-8 decoding.
        EXPECT_EQ(info.byline(), QString::fromUtf8(c.byline));
    }
}

TEST(NowPlayingInfoTest, SnapshotParsing)
{
    struct Case {
        const char* name;
        QString text;
        // Applies to the duration alone: in the first row 215000 becomes 215 seconds, while the
        // elapsed 12.5 is already in seconds and stays.
        bool milliseconds;
        bool parses;
        double duration;
        double elapsed;
        bool playing;
        QString artwork;
    };
    // The fields are title, artist, album, duration, elapsed, state and artwork, in that order.
    // The first six must be there, and title and artist must not be empty; album may be, and
    // artwork may be left out. An unreadable number does not reject the text, it only reads as 0.
    const Case cases[] = {
        { "spotify milliseconds", "Song\tBand\tAlbum\t215000\t12.5\tkPSPlaying\thttps://i/x.jpg\n", true, true, 215,
            12.5, true, "https://i/x.jpg" },
        { "decimal comma", "Song\tBand\tAlbum\t215,5\t1,25\tplaying", false, true, 215.5, 1.25, true, "" },
        { "paused", "Song\tBand\t\t100\t3\tpaused", false, true, 100, 3, false, "" },
        { "capitalised state", "Song\tBand\t\t100\t3\tPlaying", false, true, 100, 3, true, "" },
        { "bad numbers read 0", "Song\tBand\t\tlong\t1.2.3\tplaying", false, true, 0, 0, true, "" },
        { "non-finite numbers read 0", "Song\tBand\t\tinf\tnan\tplaying", false, true, 0, 0, true, "" },
        { "artwork trimmed, extra fields ignored", "Song\tBand\t\t1\t2\tplaying\t  https://a/b \textra", false, true, 1,
            2, true, "https://a/b" },
        { "line breaks trimmed", "\r\nSong\tBand\tA\t1\t2\tstopped\r\n", false, true, 1, 2, false, "" },
        { "five fields", "Song\tBand\tAlbum\t1\t2", false, false, 0, 0, false, "" },
        { "empty artist", "Song\t\tAlbum\t1\t2\tplaying", false, false, 0, 0, false, "" },
        { "empty title", "\tBand\tAlbum\t1\t2\tplaying", false, false, 0, 0, false, "" },
        { "stopped player", "", false, false, 0, 0, false, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto info = PlayerSnapshot::parse(c.text, "com.spotify.client", c.milliseconds, kNow);
        ASSERT_EQ(info.has_value(), c.parses);
        // Rows that must not parse end here; their remaining columns are filler and are not
        // compared.
        if (!info)
            continue;
        EXPECT_DOUBLE_EQ(info->duration, c.duration);
        EXPECT_DOUBLE_EQ(info->elapsed, c.elapsed);
        EXPECT_EQ(info->playing, c.playing);
        // The text carries no rate, so it follows from the state: 1 when playing, otherwise 0.
        EXPECT_EQ(info->rate, c.playing ? 1.0 : 0.0);
        EXPECT_EQ(info->artworkURL, c.artwork);
        EXPECT_EQ(info->bundle, "com.spotify.client");
        EXPECT_EQ(info->stamp, kNow);
        EXPECT_TRUE(info->available);
        EXPECT_TRUE(info->fromPlayer);
    }
    // The table does not compare the three text fields, so one more parse checks that they land in
    // the right places.
    const auto fields = PlayerSnapshot::parse("Song\tBand\tAlbum\t1\t2\tplaying", "x", false, kNow);
    ASSERT_TRUE(fields);
    EXPECT_EQ(fields->title, "Song");
    EXPECT_EQ(fields->artist, "Band");
    EXPECT_EQ(fields->album, "Album");
}

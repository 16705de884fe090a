/*
 * Checks the LyricsLogic functions with tables of inputs and expected values, without network or
 * shared state, so the tests can run in any order. They follow lyrics from LRC text to timed
 * lines, from a JSON answer or a list of search hits to one Result, and from a play position to
 * the current line. The rest covers how track names are cleaned, compared and turned into a cache
 * key and request addresses. SCOPED_TRACE names the row that fails.
 */
#include "media/LyricsLogic.h"

#include <QJsonDocument>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using LyricsLogic::Result;

namespace {

// NaN compares false with everything, so it reaches the paths that an ordering test alone would
// not settle.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Text that does not parse, or is not an object, gives an empty object here, so a slip in a
// literal shows up as a result without lyrics.
QJsonObject json(const char* text)
{
    return QJsonDocument::fromJson(text).object();
}

// Times are in seconds; the texts are read as UTF-8.
QList<LyricLine> lines(std::initializer_list<std::pair<double, const char*>> items)
{
    QList<LyricLine> out;
    for (const auto& [t, s] : items)
        out.append({ t, QString::fromUtf8(s) });
    return out;
}

} // namespace

// The parsed lines come back ordered by time, and equal times keep the order of the source. In the
// "stable sort" row A is tagged 10 and 5 and B is tagged 5, which gives A at 5, B at 5, then A at
// 10.
TEST(LyricsLogicTest, ParseLRC)
{
    struct Case {
        const char* name;
        // A QString because two rows append single code points: U+2028, which must end a line, and
        // U+3000, a wide space that must be trimmed.
        QString text;
        QList<LyricLine> expected;
    };
    // Each time tag at the start of a line yields one entry with the same text:
    // [00:12.00][01:30.50] gives 12 and 60 + 30.5 = 90.5. The scan stops at the first bracket that
    // is no time, and everything from there on is text, so [x] and the unclosed [00:11 survive in
    // it. A line without a leading time tag yields nothing.
    const Case cases[] = {
        { "empty", "", {} },
        { "metadata only", "[ar:Someone]\n[ti:Song]\n[length: 03:45]\n[offset:+200]", {} },
        { "gap line", "[00:05.00]", lines({ { 5, "" } }) },
        { "several tags", "[00:12.00][01:30.50] Chorus", lines({ { 12, "Chorus" }, { 90.5, "Chorus" } }) },
        { "non-time tag stops the scan", "[00:12.00][x]Hi", lines({ { 12, "[x]Hi" } }) },
        { "tags only at the start", "[00:10.00] Hi [00:20.00]", lines({ { 10, "Hi [00:20.00]" } }) },
        { "stable sort", "[00:10.00][00:05.00]A\n[00:05.00]B", lines({ { 5, "A" }, { 5, "B" }, { 10, "A" } }) },
        { "no closing bracket", "[00:10.00\n[00:10.00][00:11", lines({ { 10, "[00:11" } }) },
        { "line breaks of every kind", QString("[00:03]c\r\n[00:01]a\r[00:02]b") + QChar(0x2028) + "[00:04]d\n\n",
            lines({ { 1, "a" }, { 2, "b" }, { 3, "c" }, { 4, "d" } }) },
        { "blanks trimmed, not inner ones", QString("[00:01]\t a  b ") + QChar(0x3000),
            lines({ { 1, "a  b" } }) },
        { "plain text line skipped", "Intro\n[1:5]Go", lines({ { 65, "Go" } }) },
        { "infinite time is no time", "[inf:00]x\n[1e999:00]y\n[00:nan]z", {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LyricsLogic::parseLRC(c.text), c.expected);
    }
}

// A tag is minutes, a colon and seconds, worth minutes * 60 + seconds; the second part may be 60
// or more or carry an exponent.
TEST(LyricsLogicTest, Seconds)
{
    struct Case {
        const char* tag;
        std::optional<double> expected;
    };
    // Empty parts are skipped, so 01::30 and :01:30 both give 90, but exactly two parts must
    // remain: 12 and 00:12:34 are refused. Blanks, hex, negative and non-finite numbers are
    // refused too. 1e308 is finite by itself, yet times 60 it overflows to infinity, so the result
    // is checked as well as the parts.
    const Case cases[] = {
        { "01:02.50", 62.5 },
        { "1:5", 65 },
        { "00:00", 0 },
        { "01::30", 90 },
        { ":01:30", 90 },
        { "+1:.5", 60.5 },
        { "0:1e1", 10 },
        { "00:12:34", std::nullopt },
        { "12", std::nullopt },
        { "ar:Someone", std::nullopt },
        { "-1:00", std::nullopt },
        { "00:-5", std::nullopt },
        { " 00:05", std::nullopt },
        { "00:05 ", std::nullopt },
        { "0x1:00", std::nullopt },
        { "inf:00", std::nullopt },
        { "00:nan", std::nullopt },
        { "1e308:00", std::nullopt },
        { "", std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        EXPECT_EQ(LyricsLogic::seconds(c.tag), c.expected);
    }
}

// The current line is the last one whose time is not after the position. With times 1, 2, 2, 2, 7
// position 2 gives index 3, the last of the equal ones, and 6.9 still does.
TEST(LyricsLogicTest, CurrentIndex)
{
    const auto three = lines({ { 0, "a" }, { 5, "b" }, { 10, "c" } });
    const auto repeated = lines({ { 1, "a" }, { 2, "b" }, { 2, "c" }, { 2, "d" }, { 7, "e" } });
    struct Case {
        // Points at the lists declared around it, which must outlive the table.
        const QList<LyricLine>* list;
        double time;
        // Index 0 is a real answer, so "before the first line", an empty list and a NaN position
        // need a value of their own.
        std::optional<qsizetype> expected;
    };
    const QList<LyricLine> none;
    const Case cases[] = {
        { &three, 4.99, 0 },
        { &three, 5, 1 },
        { &three, 99, 2 },
        { &three, -1, std::nullopt },
        { &three, kNaN, std::nullopt },
        { &none, 3, std::nullopt },
        { &repeated, 2, 3 },
        { &repeated, 0.5, std::nullopt },
        { &repeated, 6.9, 3 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        EXPECT_EQ(LyricsLogic::currentIndex(*c.list, c.time), c.expected);
    }
}

// The order of choice is instrumental, then timed lines, then plain text, then none. Synced text
// counts only if it parses to at least one line, so [ar:x] falls through to the plain text.
TEST(LyricsLogicTest, ResultFromAnswer)
{
    struct Case {
        const char* answer;
        Result expected;
    };
    // Types are strict: the string "true" is not the boolean, and a number or an array is not
    // lyrics. Plain text keeps its outer blanks, but text of nothing except blanks counts as none.
    const Case cases[] = {
        { R"({"instrumental":true,"syncedLyrics":"[00:01]a"})", Result::instrumental() },
        { R"({"instrumental":false,"syncedLyrics":"[00:01]a","plainLyrics":"a"})", Result::synced(lines({ { 1, "a" } })) },
        { R"({"instrumental":"true","syncedLyrics":"[00:01]a"})", Result::synced(lines({ { 1, "a" } })) },
        { R"({"syncedLyrics":"[ar:x]","plainLyrics":"  la la\n"})", Result::plain("  la la\n") },
        { R"({"syncedLyrics":null,"plainLyrics":" \n\t "})", Result::none() },
        { R"({"syncedLyrics":5,"plainLyrics":["x"]})", Result::none() },
        { R"({})", Result::none() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        EXPECT_EQ(LyricsLogic::result(json(c.answer)), c.expected);
    }
}

TEST(LyricsLogicTest, BestHit)
{
    // Against 205 both synced records are 5 away and the first wins; against 206 the distances are
    // 6 and 4 and the second wins.
    const QJsonObject at200 = json(R"({"duration":200,"syncedLyrics":"[00:01]first"})");
    const QJsonObject at210 = json(R"({"duration":210,"syncedLyrics":"[00:01]second"})");
    // An exact match on duration, but only plain text: any synced hit is preferred, even one that
    // is 5 seconds off.
    const QJsonObject plainExact = json(R"({"duration":205,"plainLyrics":"plain"})");
    // The duration is a string and is read as 0. For a wanted 1 it is 1 away while at200 is 199
    // away, so it wins.
    const QJsonObject noDuration = json(R"({"duration":"205","syncedLyrics":"[00:01]nodur"})");
    // A synced field of one blank still puts the hit among the synced ones. Having no timed lines,
    // it then gives its own plain text, not that of the other hit.
    const QJsonObject blankSynced = json(R"({"duration":205,"syncedLyrics":" ","plainLyrics":"fallback"})");
    struct Case {
        const char* name;
        QList<QJsonObject> hits;
        double duration;
        Result expected;
    };
    // With a NaN duration no hit is ever closer than another, so the first one stays.
    const Case cases[] = {
        { "tie keeps the first", { at200, at210 }, 205, Result::synced(lines({ { 1, "first" } })) },
        { "closer wins", { at200, at210 }, 206, Result::synced(lines({ { 1, "second" } })) },
        { "synced beats plain", { plainExact, at210 }, 205, Result::synced(lines({ { 1, "second" } })) },
        { "plain when nothing synced", { plainExact }, 205, Result::plain("plain") },
        { "text duration counts as 0", { at200, noDuration }, 1, Result::synced(lines({ { 1, "nodur" } })) },
        { "blank synced text is synced, then falls to plain", { blankSynced, plainExact }, 205, Result::plain("fallback") },
        { "NaN duration keeps the first", { at210, at200 }, kNaN, Result::synced(lines({ { 1, "second" } })) },
        { "no hits", {}, 205, Result::none() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LyricsLogic::best(c.hits, c.duration), c.expected);
    }
}

// Cleaning drops bracketed extras such as (Official Video) or [4K] from the title and trims its
// ends. Inner blanks stay, which is why removing (Lyric) leaves three in a row, and so does a
// bracket that is never closed.
TEST(LyricsLogicTest, CleanNames)
{
    struct Case {
        const char* title;
        const char* artist;
        // Set for a web session, where the artist may be just the name of a channel: the part
        // before " - " is then taken as the artist even if it differs from the one given.
        bool web;
        const char* wantTitle;
        const char* wantArtist;
    };
    // Otherwise the title is split at its first " - " only if the artist is empty or equals the
    // left part once both are squashed. The title's spelling then wins: TheBandVEVO becomes The
    // Band. One channel suffix is removed, so "Name VEVO Official" keeps its VEVO. An artist of
    // "!!!" squashes to nothing, yet is neither empty nor a match.
    const Case cases[] = {
        { "Song (Official Video) [HD]", "A", false, "Song", "A" },
        { "Song (Live) (Official Video)", "A", false, "Song (Live) (Official Video)", "A" },
        { "Song (feat. X (Remix)) (Lyrics)", "A", false, "Song (feat. X (Remix)) (Lyrics)", "A" },
        { "Song (Eclipse Remix)", "A", false, "Song", "A" },
        { "Song [4K] (Audio)", "A", false, "Song", "A" },
        { "  Song (Lyric)  (Live)", "A", false, "Song   (Live)", "A" },
        { "Song (Official", "A", false, "Song (Official", "A" },
        { "Artist - Song (Official Video)", "Artist - Topic", false, "Song", "Artist" },
        { "Artist - Song (Official Video)", "Someone Else", false, "Artist - Song", "Someone Else" },
        { "Artist - Song (Official Video)", "Someone Else", true, "Song", "Artist" },
        { "Artist - Song", "", false, "Song", "Artist" },
        { " - Song", "X", false, "- Song", "X" },
        { "A -  - B", "", false, "- B", "A" },
        { "A - B", "!!!", false, "A - B", "!!!" },
        { "The Band - Hit", "TheBandVEVO", false, "Hit", "The Band" },
        { "Song", "NameVEVO", false, "Song", "Name" },
        { "Song", "Name VEVO Official", false, "Song", "Name VEVO" },
        { "Song", " Name ", false, "Song", " Name " },
        { "Song", "Name vevo", false, "Song", "Name" },
        { "Rock 'n' Roll Kids - Song", "Rock n Roll Kids", false, "Song", "Rock 'n' Roll Kids" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.title) + " / " + c.artist);
        const auto got = LyricsLogic::clean(QString::fromUtf8(c.title), QString::fromUtf8(c.artist), c.web);
        EXPECT_EQ(got.title, QString::fromUtf8(c.wantTitle));
        EXPECT_EQ(got.artist, QString::fromUtf8(c.wantArtist));
    }
}

// Squashing lower-cases and keeps letters, digits and combining marks, of other scripts too. It
// does not normalise: an accented e as one code point and as e plus U+0301 stay different.
TEST(LyricsLogicTest, Squash)
{
    const std::pair<const char*, const char*> cases[] = {
        { "Pi/Lot", "pilot" },
        { "Rock 'n' Roll Kids", "rocknrollkids" },
        { "Beyonc\u00e9 2", "beyonc\u00e9" "2" },
        { "Beyonce\u0301", "beyonce\u0301" },
        { "\u00c6ON \u2013 \u0661\u0662", "\u00e6on\u0661\u0662" },
        { "!!!", "" },
    };
    for (const auto& [in, out] : cases) {
        SCOPED_TRACE(in);
        EXPECT_EQ(LyricsLogic::squash(QString::fromUtf8(in)), QString::fromUtf8(out));
    }
}

// The key joins the lower-cased title, artist and album and the duration in whole seconds.
TEST(LyricsLogicTest, LookupKeyAndWholeSeconds)
{
    struct Case {
        double duration;
        const char* key;
    };
    // Halves round away from zero, 2.5 to 3 and -2.5 to -3, and -0.4 becomes 0 without a minus
    // sign. NaN and infinity count as 0. 1e20 is beyond a 64-bit integer and must still be written
    // out in full.
    const Case cases[] = {
        { 295.4, "night drive|blue lanterns|tides|295" },
        { 2.5, "night drive|blue lanterns|tides|3" },
        { 0, "night drive|blue lanterns|tides|0" },
        { -0.4, "night drive|blue lanterns|tides|0" },
        { -2.5, "night drive|blue lanterns|tides|-3" },
        { kNaN, "night drive|blue lanterns|tides|0" },
        { kInf, "night drive|blue lanterns|tides|0" },
        { 1e20, "night drive|blue lanterns|tides|100000000000000000000" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.duration);
        EXPECT_EQ(LyricsLogic::lookupKey("Night Drive", "Blue Lanterns", "Tides", c.duration), QString(c.key));
    }
}

// The artist is sent even when empty, but an empty album and a duration that is zero, negative or
// infinite are left out. The search carries title and artist only.
TEST(LyricsLogicTest, RequestAddresses)
{
    const QUrl base("https://lrclib.net");
    struct Case {
        const char* title;
        const char* artist;
        const char* album;
        double duration;
        const char* get;
        const char* search;
    };
    const Case cases[] = {
        { "Night Drive", "Blue Lanterns", "Tides", 295.4,
            "https://lrclib.net/api/get?track_name=Night%20Drive&artist_name=Blue%20Lanterns&album_name=Tides&duration=295",
            "https://lrclib.net/api/search?track_name=Night%20Drive&artist_name=Blue%20Lanterns" },
        { "C++ & A=B #1", "", "", 0,
            "https://lrclib.net/api/get?track_name=C%2B%2B%20%26%20A%3DB%20%231&artist_name=",
            "https://lrclib.net/api/search?track_name=C%2B%2B%20%26%20A%3DB%20%231&artist_name=" },
        { "Caf\u00e9 ?/%", "\u0411\u0438", "", -3, "https://lrclib.net/api/get?track_name=Caf%C3%A9%20%3F%2F%25&artist_name=%D0%91%D0%B8",
            "https://lrclib.net/api/search?track_name=Caf%C3%A9%20%3F%2F%25&artist_name=%D0%91%D0%B8" },
        { "x", "y", "", kInf, "https://lrclib.net/api/get?track_name=x&artist_name=y",
            "https://lrclib.net/api/search?track_name=x&artist_name=y" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const QString title = QString::fromUtf8(c.title);
        const QString artist = QString::fromUtf8(c.artist);
        const auto get = LyricsLogic::getURL(base, title, artist, QString::fromUtf8(c.album), c.duration);
        ASSERT_TRUE(get.has_value());
        // The encoded bytes are compared because a plus, ampersand, equals or hash sign left bare
        // in a value would change how the query is read.
        EXPECT_EQ(get->toEncoded(), QByteArray(c.get));
        const auto search = LyricsLogic::searchURL(base, title, artist);
        ASSERT_TRUE(search.has_value());
        EXPECT_EQ(search->toEncoded(), QByteArray(c.search));
    }
    // An empty base or a file: base gives no address at all, so callers must check the optional.
    EXPECT_FALSE(LyricsLogic::searchURL(QUrl(), "a", "b").has_value());
    EXPECT_FALSE(LyricsLogic::getURL(QUrl("file:///tmp"), "a", "b", "", 1).has_value());
}

TEST(LyricsLogicTest, LineIdentity)
{
    // The extra parentheses are needed: the preprocessor would split the macro argument at the
    // comma inside the braces.
    EXPECT_EQ((LyricLine { 12.5, "Hi" }.id()), "12.5-Hi");
    // A whole number of seconds is written with .0, so the id of a line does not depend on how its
    // time was spelled.
    EXPECT_EQ((LyricLine { 62, "Go" }.id()), "62.0-Go");
    EXPECT_EQ((LyricLine { 0, "" }.id()), "0.0-");
    EXPECT_EQ((LyricLine { 0.1, "x" }.id()), "0.1-x");
    EXPECT_EQ((LyricLine { 62, "Go" }.id()), (LyricLine { 62.0, "Go" }.id()));
}

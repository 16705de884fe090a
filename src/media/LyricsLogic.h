#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

// One line of time-synced lyrics.
struct LyricLine {
    double time = 0; // seconds from the start of the track
    QString text;    // may be empty: a timed gap

    // The time in its shortest decimal form ("12.5", "62.0"), "-", then the text.
    QString id() const;
    bool operator==(const LyricLine&) const = default;
};

// The rules behind synced lyrics: the LRCLIB request addresses and answer fields, LRC parsing,
// the current line at a playback time, the choice among search hits and the cleaning of names
// before they are looked up. Pure functions, callable from any thread.
namespace LyricsLogic {

struct Result {
    enum class Kind { synced, plain, instrumental, none };
    Kind kind = Kind::none;
    QList<LyricLine> lines; // synced: never empty, sorted by time
    QString text;           // plain: exactly as received

    static Result synced(QList<LyricLine> lines) { return { Kind::synced, std::move(lines), {} }; }
    static Result plain(QString text) { return { Kind::plain, {}, std::move(text) }; }
    static Result instrumental() { return { Kind::instrumental, {}, {} }; }
    static Result none() { return {}; }
    bool operator==(const Result&) const = default;
};

struct CleanNames {
    QString title;
    QString artist;
    bool operator==(const CleanNames&) const = default;
};

extern const QStringList noiseWords;

// The exact lookup: base + /api/get with track_name, artist_name, then album_name when not
// empty and duration when greater than 0. Every value is percent-encoded completely, so "+",
// "&", "=" and "#" in a title reach the service as themselves. Absent for an unusable base.
std::optional<QUrl> getURL(const QUrl& base, const QString& title, const QString& artist, const QString& album,
    double duration);
// The search: base + /api/search with track_name and artist_name.
std::optional<QUrl> searchURL(const QUrl& base, const QString& title, const QString& artist);

// A duration rounded to whole seconds (halves away from zero) in decimal; absent when the
// duration is not a finite number.
std::optional<QString> wholeSeconds(double duration);
// The cache key of a track: "title|artist|album|seconds", lower-cased, from the cleaned names.
// A duration that is not a finite number counts as 0.
QString lookupKey(const QString& title, const QString& artist, const QString& album, double duration);

QList<LyricLine> parseLRC(const QString& text);
std::optional<qsizetype> currentIndex(const QList<LyricLine>& lines, double time);
Result result(const QJsonObject& object);
Result best(const QList<QJsonObject>& hits, double duration);
CleanNames clean(const QString& title, const QString& artist, bool isWebSession);

// An LRC time tag ("01:02.50") in seconds; absent when the tag is not a finite time.
std::optional<double> seconds(const QString& tag);
// Lower-cased letters and numbers only: the form in which names are compared.
QString squash(const QString& text);

} // namespace LyricsLogic

/*
 * Holds the rules for finding and reading lyrics, as functions that keep no state between calls.
 * For a request, clean untangles title and artist, lookupKey gives a comparable key and the URL
 * builders encode the query. For an answer, best picks one hit and result turns it into timed
 * lines, plain text, an instrumental mark or nothing. parseLRC sorts the timed lines, which
 * currentIndex relies on for its search. Unusable input gives an empty optional, an empty list or
 * Result::none().
 */
#include "media/LyricsLogic.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QUrlQuery>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

const QList<QPair<QChar, QChar>> kBracketPairs { { '(', ')' }, { '[', ']' } };
const QStringList kArtistSuffixes { "VEVO", "Vevo", "vevo", "Official" };
const QString kTopic = QStringLiteral(" - Topic");
const QString kSeparator = QStringLiteral(" - ");

// Covers tabs and Unicode space separators, the no-break space among them, but not line breaks,
// which trimBlanks therefore leaves in place.
bool isBlank(QChar c)
{
    return c == '\t' || c.category() == QChar::Separator_Space;
}

QString trimBlanks(const QString& s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && isBlank(s[begin]))
        ++begin;
    while (end > begin && isBlank(s[end - 1]))
        --end;
    return s.mid(begin, end - begin);
}

// A carriage return and line feed count as two breaks; parseLRC skips the empty line this leaves
// between them.
bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

// Text that still holds something after white space and line breaks are trimmed away.
bool hasContent(const QString& s)
{
    return std::any_of(s.begin(), s.end(), [](QChar c) { return !c.isSpace(); });
}

// A decimal number: optional sign, digits with an optional fraction, an optional exponent.
std::optional<double> parseDecimal(const QString& text)
{
    // The pattern comes first because from_chars would also accept "inf" and "nan", which are no
    // use as times.
    static const QRegularExpression form(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    const QByteArray bytes = text.toLatin1();
    const char* begin = bytes.constData();
    // from_chars takes a leading minus but not a plus.
    if (*begin == '+')
        ++begin;
    double value = 0;
    const auto [end, ec] = std::from_chars(begin, bytes.constData() + bytes.size(), value);
    // Overflow and underflow both report this: "1e400" is refused and "1e-400" becomes 0.
    if (ec == std::errc::result_out_of_range) {
        // Too large: not a usable time. Too small: as good as zero.
        const bool tiny = QStringView(text).contains(QLatin1String("e-"), Qt::CaseInsensitive);
        return tiny ? std::optional<double>(0.0) : std::nullopt;
    }
    if (ec != std::errc() || end != bytes.constData() + bytes.size())
        return std::nullopt;
    return value;
}

std::optional<double> numberField(const QJsonObject& object, const char* key)
{
    const QJsonValue v = object.value(QLatin1String(key));
    return v.isDouble() ? std::optional<double>(v.toDouble()) : std::nullopt;
}

std::optional<QString> textField(const QJsonObject& object, const char* key)
{
    const QJsonValue v = object.value(QLatin1String(key));
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

QString encoded(const QString& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// Encoding each value by itself keeps an "&" or "=" in a title from splitting the query: "A&B" is
// sent as "A%26B". The base must be http or https with a host; its own path, query and fragment
// are replaced.
std::optional<QUrl> address(const QUrl& base, const QString& path, const QList<QPair<QString, QString>>& items)
{
    if (!base.isValid() || base.host().isEmpty() || (base.scheme() != "https" && base.scheme() != "http"))
        return std::nullopt;
    QStringList parts;
    for (const auto& [name, value] : items)
        parts << name + "=" + encoded(value);
    QUrl url = base;
    url.setPath(path);
    url.setQuery(parts.join('&'), QUrl::StrictMode);
    url.setFragment({});
    if (!url.isValid())
        return std::nullopt;
    return url;
}

} // namespace

// Joins the shortest exact form of the time to the text, adding ".0" to plain whole numbers: "Hi"
// at 12 seconds gives "12.0-Hi". Lines with the same time and text share an id.
QString LyricLine::id() const
{
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, time);
    QString number = ec == std::errc() ? QString::fromLatin1(buffer, end - buffer) : QStringLiteral("0");
    if (std::isfinite(time) && !number.contains('.') && !number.contains('e'))
        number += QStringLiteral(".0");
    return number + "-" + text;
}

namespace LyricsLogic {

// Looked for inside lower-cased bracket text, so entries must be lower case to match.
const QStringList noiseWords { "official", "video", "audio", "lyrics", "lyric", "remaster", "remastered", "hd", "4k",
    "mv", "music video", "visualizer", "visualiser", "explicit", "clip" };

// Halves round away from zero, so 200.5 gives "201"; NaN and infinities give nothing.
std::optional<QString> wholeSeconds(double duration)
{
    if (!std::isfinite(duration))
        return std::nullopt;
    double rounded = std::round(duration);
    if (rounded == 0)
        rounded = 0; // no "-0"
    return QString::number(rounded, 'f', 0);
}

// Readings that differ only in case, or in a fraction that rounds alike, share a key: "Song" by
// "Band", with no album and 200.4 seconds, gives "song|band||200".
QString lookupKey(const QString& title, const QString& artist, const QString& album, double duration)
{
    return QStringList { title, artist, album, wholeSeconds(duration).value_or(QStringLiteral("0")) }
        .join('|')
        .toLower();
}

std::optional<QUrl> getURL(const QUrl& base, const QString& title, const QString& artist, const QString& album,
    double duration)
{
    QList<QPair<QString, QString>> items { { "track_name", title }, { "artist_name", artist } };
    if (!album.isEmpty())
        items.append({ "album_name", album });
    // False for zero, negatives and NaN, so an unknown length leaves the parameter out; infinity
    // gets past here and is stopped by wholeSeconds.
    if (duration > 0) {
        if (const auto s = wholeSeconds(duration))
            items.append({ "duration", *s });
    }
    return address(base, QStringLiteral("/api/get"), items);
}

std::optional<QUrl> searchURL(const QUrl& base, const QString& title, const QString& artist)
{
    return address(base, QStringLiteral("/api/search"), { { "track_name", title }, { "artist_name", artist } });
}

// "01:23.5" gives 1 * 60 + 23.5 = 83.5. A tag such as "ar:Name" fails as a number, and "1:02:03"
// has too many pieces.
std::optional<double> seconds(const QString& tag)
{
    const QStringList pieces = tag.split(':', Qt::SkipEmptyParts);
    if (pieces.size() != 2)
        return std::nullopt;
    const auto minutes = parseDecimal(pieces[0]);
    const auto secs = parseDecimal(pieces[1]);
    if (!minutes || !secs || !(*minutes >= 0) || !(*secs >= 0))
        return std::nullopt;
    const double total = *minutes * 60 + *secs;
    if (!std::isfinite(total))
        return std::nullopt;
    return total;
}

QList<LyricLine> parseLRC(const QString& text)
{
    QList<LyricLine> lines;
    qsizetype start = 0;
    // Runs one step past the end, so the last line is handled without a closing break.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isLineBreak(text[i]))
            continue;
        const QString line = text.mid(start, i - start);
        start = i + 1;
        if (line.isEmpty())
            continue;
        QList<double> times;
        QString rest = line;
        // Several leading times share one text: "[00:10][00:50]Hey" gives lines at 10 and 50. The
        // first bracket that is not a time ends the loop and stays in the text.
        while (rest.startsWith('[')) {
            const qsizetype close = rest.indexOf(']');
            if (close < 0)
                break;
            const auto time = seconds(rest.mid(1, close - 1));
            if (!time)
                break;
            times.append(*time);
            rest = rest.mid(close + 1);
        }
        // Untimed lines, metadata tags included, are dropped, while a timed line without text is
        // kept as an empty one.
        if (times.isEmpty())
            continue;
        const QString shown = trimBlanks(rest);
        for (double t : times)
            lines.append({ t, shown });
    }
    // A stable sort keeps lines with equal times in the order of the text.
    std::stable_sort(lines.begin(), lines.end(), [](const LyricLine& a, const LyricLine& b) { return a.time < b.time; });
    return lines;
}

// Binary search for the last line that has begun, over lines in ascending time. With lines at 5,
// 10 and 10, time 10 gives index 2 and time 4 gives nothing, as does an empty list.
std::optional<qsizetype> currentIndex(const QList<LyricLine>& lines, double time)
{
    qsizetype low = 0;
    qsizetype high = lines.size() - 1;
    std::optional<qsizetype> result;
    while (low <= high) {
        const qsizetype middle = (low + high) / 2;
        if (time >= lines[middle].time) {
            result = middle;
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    return result;
}

Result result(const QJsonObject& object)
{
    const QJsonValue instrumental = object.value(QLatin1String("instrumental"));
    if (instrumental.isBool() && instrumental.toBool())
        return Result::instrumental();
    if (const auto synced = textField(object, "syncedLyrics")) {
        QList<LyricLine> lines = parseLRC(*synced);
        // Synced text without a single timed line falls through to the plain lyrics.
        if (!lines.isEmpty())
            return Result::synced(std::move(lines));
    }
    if (const auto plain = textField(object, "plainLyrics"); plain && hasContent(*plain))
        return Result::plain(*plain);
    return Result::none();
}

// If any hit has synced text, only such hits compete, even when a plain one is closer in length.
// The nearest duration then wins, a missing one counting as 0: for 200 seconds, 203 beats 190.
Result best(const QList<QJsonObject>& hits, double duration)
{
    QList<QJsonObject> pool;
    for (const QJsonObject& hit : hits) {
        if (!textField(hit, "syncedLyrics").value_or(QString()).isEmpty())
            pool.append(hit);
    }
    if (pool.isEmpty())
        pool = hits;
    if (pool.isEmpty())
        return Result::none();
    auto distance = [duration](const QJsonObject& hit) {
        return std::abs(numberField(hit, "duration").value_or(0.0) - duration);
    };
    qsizetype chosen = 0;
    for (qsizetype i = 1; i < pool.size(); ++i) {
        // The strict comparison keeps the earlier hit on a tie.
        if (distance(pool[i]) < distance(pool[chosen]))
            chosen = i;
    }
    return result(pool[chosen]);
}

CleanNames clean(const QString& rawTitle, const QString& rawArtist, bool isWebSession)
{
    QString title = rawTitle;
    for (const auto& [open, close] : kBracketPairs) {
        // Each pass removes one noisy group or leaves the loop, so it must end. "Song (Official
        // Video) [HD]" loses one group per bracket kind and is trimmed to "Song" below.
        for (;;) {
            const qsizetype from = title.indexOf(open);
            if (from < 0)
                break;
            const qsizetype to = title.indexOf(close, from);
            if (to < 0)
                break;
            const QString inner = title.mid(from + 1, to - from - 1).toLower();
            const bool noisy = std::any_of(noiseWords.begin(), noiseWords.end(),
                [&](const QString& word) { return inner.contains(word); });
            if (!noisy)
                break;
            title.remove(from, to - from + 1);
        }
    }
    title = trimBlanks(title);

    QString artist = rawArtist;
    // "Band - Topic" and, through the suffixes below, "BandVEVO" both come out as "Band".
    artist.remove(kTopic);
    for (const QString& suffix : kArtistSuffixes) {
        if (artist.endsWith(suffix))
            artist = trimBlanks(artist.chopped(suffix.size()));
    }

    // Only the first separator splits: "A - B - C" gives "A" and "B - C".
    const qsizetype split = title.indexOf(kSeparator);
    if (split < 0)
        return { title, artist };
    const QString left = trimBlanks(title.left(split));
    const QString right = trimBlanks(title.mid(split + kSeparator.size()));
    if (left.isEmpty() || right.isEmpty())
        return { title, artist };
    // Here the left part is taken as the artist without further proof. Otherwise it must resemble
    // the known artist, so "Song - Part Two" by "Band" stays whole.
    if (artist.isEmpty() || isWebSession)
        return { right, left };
    const QString a = squash(artist);
    const QString l = squash(left);
    // Either name may contain the other, so "The Band" matches "Band". The empty checks are needed
    // because every string contains the empty one.
    const bool matches = !a.isEmpty() && !l.isEmpty() && (a.contains(l) || l.contains(a));
    if (matches)
        return { right, left };
    return { title, artist };
}

// Reduces a name to its letters and numbers for comparison: "AC/DC!" becomes "acdc". Working by
// grapheme keeps a combining accent with its letter.
QString squash(const QString& text)
{
    const QString lower = text.toLower();
    QString kept;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, lower);
    qsizetype start = 0;
    while (finder.toNextBoundary() >= 0) {
        const qsizetype end = finder.position();
        const QString character = lower.mid(start, end - start);
        // Read as UTF-32, so a character stored as a surrogate pair is judged whole.
        const char32_t first = character.toUcs4().value(0);
        if (QChar::isLetterOrNumber(first))
            kept += character;
        start = end;
    }
    return kept;
}

} // namespace LyricsLogic

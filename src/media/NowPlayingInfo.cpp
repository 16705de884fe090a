#include "media/NowPlayingInfo.h"

#include "app/DecimalText.h"

namespace {

struct SourceRow {
    const char* id;
    bool prefix;
    const char* name;
};

// Lower-cased app ids to display names. Rhythmbox is the local player that stands in for the
// second scripted player on Linux.
constexpr SourceRow kSources[] = {
    { "com.spotify", true, "Spotify" },
    { "com.apple.music", false, "Apple Music" },
    { "com.apple.podcasts", false, "Podcasts" },
    { "com.apple.safari", false, "Safari" },
    { "com.google.chrome", true, "Chrome" },
    { "company.thebrowser", true, "Arc" },
    { "com.brave", true, "Brave" },
    { "org.mozilla", true, "Firefox" },
    { "com.microsoft.edgemac", true, "Edge" },
    { "org.gnome.rhythmbox3", false, "Rhythmbox" },
};

double readDecimal(QString text)
{
    return DecimalText::readOrZero(text.replace(u',', u'.'));
}

} // namespace

const QStringList& NowPlayingInfo::browserPrefixes()
{
    static const QStringList prefixes { "com.google.Chrome", "com.apple.Safari", "org.mozilla", "com.microsoft.edgemac",
        "com.brave", "company.thebrowser", "com.operasoftware", "com.vivaldi", "app.zen", "com.anthropic" };
    return prefixes;
}

bool NowPlayingInfo::isWebSession() const
{
    for (const QString& prefix : browserPrefixes()) {
        if (bundle.startsWith(prefix))
            return true;
    }
    return false;
}

bool NowPlayingInfo::resumable() const
{
    return !title.isEmpty() && !bundle.isEmpty() && !isWebSession();
}

QString NowPlayingInfo::byline() const
{
    QStringList parts;
    if (!artist.isEmpty())
        parts << artist;
    const QString source = sourceName();
    if (!source.isEmpty())
        parts << source;
    return parts.join(QString::fromUtf8(" \u00b7 "));
}

QString NowPlayingInfo::sourceName() const
{
    const QString id = bundle.toLower();
    for (const SourceRow& row : kSources) {
        const QString key = QString::fromLatin1(row.id);
        if (row.prefix ? id.startsWith(key) : id == key)
            return QString::fromLatin1(row.name);
    }
    return {};
}

namespace PlayerSnapshot {

std::optional<NowPlayingInfo> parse(const QString& text, const QString& bundle, bool durationInMilliseconds,
    const QDateTime& now)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    const auto isBreak = [](QChar c) { return c == u'\n' || c == u'\r'; };
    while (begin < end && isBreak(text[begin]))
        ++begin;
    while (end > begin && isBreak(text[end - 1]))
        --end;
    const QStringList fields = text.mid(begin, end - begin).split(u'\t');
    if (fields.size() < 6 || fields[0].isEmpty() || fields[1].isEmpty())
        return std::nullopt;

    NowPlayingInfo info;
    info.title = fields[0];
    info.artist = fields[1];
    info.album = fields[2];
    info.duration = readDecimal(fields[3]);
    if (durationInMilliseconds)
        info.duration /= 1000.0;
    info.elapsed = readDecimal(fields[4]);
    info.playing = fields[5].toLower().contains("playing");
    info.rate = info.playing ? 1.0 : 0.0;
    info.bundle = bundle;
    info.available = true;
    info.stamp = now;
    info.fromPlayer = true;
    if (fields.size() >= 7) {
        QString address = fields[6];
        qsizetype a = 0;
        qsizetype b = address.size();
        while (a < b && (address[a] == u' ' || address[a] == u'\t'))
            ++a;
        while (b > a && (address[b - 1] == u' ' || address[b - 1] == u'\t'))
            --b;
        info.artworkURL = address.mid(a, b - a);
    }
    return info;
}

} // namespace PlayerSnapshot

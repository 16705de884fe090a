#include "launchers/SearchEngine.h"

namespace SearchEngines {

namespace {

struct Entry {
    SearchEngine engine;
    const char* raw;
    const char* title;
    // The service's public web host, then the path and query key of its results page.
    const char* host;
    const char* path;
};

constexpr Entry kEntries[] = {
    { SearchEngine::DuckDuckGo, "duckduckgo", "DuckDuckGo", "duckduckgo.com", "/?q=" },
    { SearchEngine::Google, "google", "Google", "www.google.com", "/search?q=" },
    { SearchEngine::Perplexity, "perplexity", "Perplexity", "www.perplexity.ai", "/search?q=" },
    { SearchEngine::YouTube, "youtube", "YouTube", "www.youtube.com", "/results?search_query=" },
    { SearchEngine::GitHub, "github", "GitHub", "github.com", "/search?q=" },
};

const Entry& entry(SearchEngine engine)
{
    for (const Entry& e : kEntries)
        if (e.engine == engine)
            return e;
    return kEntries[0];
}

} // namespace

QList<SearchEngine> allCases()
{
    QList<SearchEngine> out;
    for (const Entry& e : kEntries)
        out << e.engine;
    return out;
}

QString toRaw(SearchEngine engine)
{
    return QString::fromLatin1(entry(engine).raw);
}

std::optional<SearchEngine> fromRaw(const QString& raw)
{
    for (const Entry& e : kEntries)
        if (raw == QLatin1String(e.raw))
            return e.engine;
    return std::nullopt;
}

QString title(SearchEngine engine)
{
    return QString::fromLatin1(entry(engine).title);
}

QString searchPrefix(SearchEngine engine)
{
    const Entry& e = entry(engine);
    return QStringLiteral("https://") + QLatin1String(e.host) + QLatin1String(e.path);
}

} // namespace SearchEngines

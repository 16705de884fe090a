#pragma once

#include <QList>
#include <QString>
#include <optional>

// The web search services the links tool can search with.
enum class SearchEngine { DuckDuckGo, Google, Perplexity, YouTube, GitHub };

namespace SearchEngines {

QList<SearchEngine> allCases();
QString toRaw(SearchEngine engine);
// Exactly one of the raw values; none for anything else (callers then use DuckDuckGo).
std::optional<SearchEngine> fromRaw(const QString& raw);
QString title(SearchEngine engine);
// The results page address up to and including "key=", to which the encoded query is appended.
QString searchPrefix(SearchEngine engine);

} // namespace SearchEngines

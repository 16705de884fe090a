#pragma once

#include "launchers/SearchEngine.h"
#include "launchers/WebAddress.h"

#include <QList>
#include <QString>
#include <optional>

// What the links box resolves to: an address to show or open as it is, or a search results page.
struct LinkTarget {
    enum class Kind { Url, Search };
    Kind kind;
    WebAddress address;

    bool operator==(const LinkTarget&) const = default;
};

namespace LinksLogic {

constexpr int kMaxSaved = 30;
constexpr int kShownSaved = 6;

// Typed text as an address (an explicit http(s) address, or host-like text given "https://") or
// as a search with engine; none for blank text. Text with white space is always searched.
std::optional<LinkTarget> resolve(const QString& text, SearchEngine engine);
// The query as one value of the search address: query-safe characters stay, "&" and "+" too
// are encoded.
QString encodeQuery(const QString& text);
// url first, then the entries of list whose text differs from url's, in order.
QList<WebAddress> adding(const WebAddress& url, const QList<WebAddress>& list);

// The saved links stored as lines ("saved_links"): empty lines, lines that are no address and
// addresses that are not http(s) are dropped.
QList<WebAddress> readSaved(const QString& raw);
QString writeSaved(const QList<WebAddress>& links);

// The two lines of a saved link's row: the host without a leading "www." (the whole address
// when there is no host), and the path (the whole address when it is empty or "/").
QString rowTitle(const WebAddress& link);
QString rowSubtitle(const WebAddress& link);

} // namespace LinksLogic

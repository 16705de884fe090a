/*
 * Decides what typed text means and converts saved links to and from their stored form. resolve
 * tries the text as an address first and falls back to a search address, with encodeQuery making
 * the typed words fit into it. The functions keep no state, so callers hold the list and apply
 * kMaxSaved and kShownSaved themselves.
 */
#include "launchers/LinksLogic.h"

#include <QUrl>

namespace LinksLogic {

namespace {

bool hasWhiteSpace(const QString& text)
{
    for (QChar c : text)
        if (c.isSpace())
            return true;
    return false;
}

// An address with a host built from text; none when it does not parse or has no host.
std::optional<WebAddress> addressWithHost(const QString& text)
{
    const auto address = WebAddress::parse(text);
    if (!address || QUrl(text, QUrl::StrictMode).host().isEmpty())
        return std::nullopt;
    return address;
}

// Only the part before the first slash counts: "example.com/a" is judged by "example.com" and
// passes, while "example." and ".com" fail. The localhost test is a prefix test so that
// "localhost:3000" passes without a dot.
bool looksLikeHost(const QString& lower)
{
    const QStringList pieces = lower.split(u'/', Qt::SkipEmptyParts);
    const QString host = pieces.isEmpty() ? lower : pieces.first();
    if (host.startsWith(QLatin1String("localhost")))
        return true;
    return host.contains(u'.') && !host.startsWith(u'.') && !host.endsWith(u'.');
}

} // namespace

QString encodeQuery(const QString& text)
{
    // Unreserved characters stay by themselves; these are the rest of what a query may hold.
    static const QByteArray queryAllowed = QByteArrayLiteral("!$&'()*+,;=:@/?");
    // "&" and "+" pass through here and are replaced below, because a query reads them as a
    // separator and a space: "a&b c" becomes "a&b%20c", then "a%26b%20c".
    QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(text, queryAllowed));
    encoded.replace(u'&', QLatin1String("%26"));
    encoded.replace(u'+', QLatin1String("%2B"));
    return encoded;
}

std::optional<LinkTarget> resolve(const QString& text, SearchEngine engine)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QString lower = trimmed.toLower();
    if (!hasWhiteSpace(trimmed)) {
        if (lower.startsWith(QLatin1String("http://")) || lower.startsWith(QLatin1String("https://"))) {
            if (const auto address = addressWithHost(trimmed))
                return LinkTarget { LinkTarget::Kind::Url, *address };
        }
        if (looksLikeHost(lower)) {
            if (const auto address = addressWithHost(QStringLiteral("https://") + trimmed))
                return LinkTarget { LinkTarget::Kind::Url, *address };
        }
    }
    const auto search = WebAddress::parse(SearchEngines::searchPrefix(engine) + encodeQuery(trimmed));
    if (!search)
        return std::nullopt;
    return LinkTarget { LinkTarget::Kind::Search, *search };
}

// Adding an address that is already listed moves it to the front: b added to [a, b] gives [b, a].
QList<WebAddress> adding(const WebAddress& url, const QList<WebAddress>& list)
{
    QList<WebAddress> out { url };
    for (const WebAddress& a : list)
        if (a.text() != url.text())
            out << a;
    return out;
}

QList<WebAddress> readSaved(const QString& raw)
{
    QList<WebAddress> out;
    for (const QString& line : raw.split(u'\n', Qt::SkipEmptyParts))
        if (const auto address = WebAddress::parseWeb(line))
            out << *address;
    return out;
}

QString writeSaved(const QList<WebAddress>& links)
{
    QStringList lines;
    for (const WebAddress& a : links)
        lines << a.text();
    return lines.join(u'\n');
}

QString rowTitle(const WebAddress& link)
{
    QString host = link.host();
    if (host.isEmpty())
        host = link.text();
    if (host.startsWith(QLatin1String("www.")))
        host = host.mid(4);
    // Two servers on one host differ by their port alone: it stays in the title.
    if (const QString port = link.port(); !port.isEmpty())
        host += u':' + port;
    return host;
}

QString rowSubtitle(const WebAddress& link)
{
    const QString path = link.path();
    return path.isEmpty() || path == QLatin1String("/") ? link.text() : path;
}

} // namespace LinksLogic

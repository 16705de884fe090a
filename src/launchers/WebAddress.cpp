/*
 * Checks an address with QUrl but cuts its parts out of the stored text, so host and port come
 * back as they were written. Each accessor cuts anew: split finds the authority, hostAndPort drops
 * the user part and portSeparator tells host from port. The constructor is private, so text has to
 * pass parse first.
 */
#include "launchers/WebAddress.h"

#include <QUrl>

namespace {

// The authority ("user@host:port") and what follows it, for "scheme://…" texts.
struct Parts {
    QString authority;
    QString rest;
};

Parts split(const QString& text)
{
    const qsizetype marker = text.indexOf(QStringLiteral("://"));
    // Without an authority the rest is all that follows the scheme: "mailto:a@b" gives "a@b".
    if (marker < 0)
        return { QString(), text.mid(text.indexOf(u':') + 1) };
    const qsizetype start = marker + 3;
    qsizetype end = start;
    while (end < text.size() && text[end] != u'/' && text[end] != u'?' && text[end] != u'#')
        ++end;
    return { text.mid(start, end - start), text.mid(end) };
}

// The authority without its user part: "host:port".
QString hostAndPort(const QString& text)
{
    const QString authority = split(text).authority;
    // Without an "@" the search gives -1, so the cut starts at 0 and keeps everything.
    return authority.mid(authority.lastIndexOf(u'@') + 1);
}

// Where the port's colon stands in "host:port", past an IPv6 literal's brackets; -1 without one.
qsizetype portSeparator(const QString& hostAndPort)
{
    // In "[::1]:80" the search starts at the bracket, index 4, and finds the colon at 5, not those
    // of the address.
    const qsizetype from = hostAndPort.startsWith(u'[') ? hostAndPort.indexOf(u']') : 0;
    return from < 0 ? -1 : hostAndPort.indexOf(u':', from);
}

} // namespace

std::optional<WebAddress> WebAddress::parse(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    // A relative URL has no scheme, and scheme() needs one to cut at.
    if (text.isEmpty() || !url.isValid() || url.isRelative())
        return std::nullopt;
    return WebAddress(text);
}

std::optional<WebAddress> WebAddress::parseWeb(const QString& text)
{
    auto address = parse(text);
    if (!address || !address->isWeb())
        return std::nullopt;
    return address;
}

QString WebAddress::scheme() const
{
    return m_text.left(m_text.indexOf(u':')).toLower();
}

bool WebAddress::isWeb() const
{
    const QString s = scheme();
    return s == QLatin1String("http") || s == QLatin1String("https");
}

QString WebAddress::host() const
{
    const QString authority = hostAndPort(m_text);
    return authority.left(portSeparator(authority) < 0 ? authority.size() : portSeparator(authority));
}

QString WebAddress::port() const
{
    const QString authority = hostAndPort(m_text);
    const qsizetype colon = portSeparator(authority);
    return colon < 0 ? QString() : authority.mid(colon + 1);
}

QString WebAddress::path() const
{
    QString rest = split(m_text).rest;
    // Both cuts together keep what stands before the earlier mark: "/a#b?c" becomes "/a#b", then
    // "/a". They come before the decoding, so an encoded "%3F" stays part of the path.
    for (QChar stop : { QChar(u'?'), QChar(u'#') })
        if (const qsizetype at = rest.indexOf(stop); at >= 0)
            rest = rest.left(at);
    return QUrl::fromPercentEncoding(rest.toUtf8());
}

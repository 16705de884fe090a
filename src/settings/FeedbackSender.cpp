#include "settings/FeedbackSender.h"

#include "platform/UrlOpener.h"
#include "settings/AppVersion.h"

#include <QSysInfo>
#include <QUrl>

#ifndef ORVINTA_SUPPORT_ADDRESS
#define ORVINTA_SUPPORT_ADDRESS ""
#endif

namespace FeedbackSender {

namespace {

// Spaces and tabs only: a line break at the end of a reply address is the user's own.
QString trimBlanks(const QString& text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (from < to && blank(text[from]))
        ++from;
    while (to > from && blank(text[to - 1]))
        --to;
    return text.mid(from, to - from);
}

} // namespace

QByteArray encodeQueryValue(const QString& text)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    for (const char ch : text.toUtf8()) {
        const auto c = static_cast<unsigned char>(ch);
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
            || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

QString body(FeedbackKind kind, const QString& message, const QString& replyTo, const QString& version, const QString& os)
{
    const QString text = message.trimmed();
    const QString signature = QStringLiteral("Orvinta ") + version + QStringLiteral(" \u00B7 ") + os;
    const QString reply = trimBlanks(replyTo);
    const QString footer = reply.isEmpty() ? signature : QStringLiteral("Reply to: ") + reply + u'\n' + signature;
    const QString head = text.isEmpty() ? FeedbackKinds::question(kind) + QStringLiteral("\n\n\n") : text + u'\n';
    return head + QStringLiteral("\n---\n") + footer;
}

QString mailto(FeedbackKind kind, const QString& message, const QString& replyTo, const QString& version,
    const QString& os, const QString& supportAddress)
{
    const QString address = trimBlanks(supportAddress);
    if (address.isEmpty())
        return {};
    return QStringLiteral("mailto:") + QString::fromLatin1(QUrl::toPercentEncoding(address, "@+"))
        + QStringLiteral("?subject=") + QString::fromLatin1(encodeQueryValue(FeedbackKinds::subject(kind)))
        + QStringLiteral("&body=") + QString::fromLatin1(encodeQueryValue(body(kind, message, replyTo, version, os)));
}

QString supportAddress()
{
    return QStringLiteral(ORVINTA_SUPPORT_ADDRESS);
}

void open(FeedbackKind kind, const QString& message, const QString& replyTo, QObject* context,
    std::function<void(bool opened)> done)
{
    const QString text = mailto(kind, message, replyTo,
        AppVersion::versionText(AppVersion::shortVersion(), AppVersion::buildNumber()), QSysInfo::prettyProductName(),
        supportAddress());
    const QUrl url = QUrl::fromEncoded(text.toLatin1(), QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid()) {
        done(false);
        return;
    }
    platform::UrlOpener::open(url, context, std::move(done));
}

} // namespace FeedbackSender

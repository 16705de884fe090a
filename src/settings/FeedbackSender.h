#pragma once

#include "settings/FeedbackKind.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>

// Feedback goes by mail: a mailto address with a subject and a body is handed to the desktop,
// which opens a draft in the user's mail program. Nothing is ever sent by the program itself.
namespace FeedbackSender {

// Percent-encoding of a query value: UTF-8, every byte but RFC 3986's unreserved characters
// encoded, so "&", "=", "+" and line breaks arrive in the draft as typed.
QByteArray encodeQueryValue(const QString& text);
// The draft's body: the trimmed message (or the kind's question), "---" and the signature,
// with a "Reply to:" line when a reply address is given.
QString body(FeedbackKind kind, const QString& message, const QString& replyTo, const QString& version, const QString& os);
// The whole mailto text; empty when the support address is empty.
QString mailto(FeedbackKind kind, const QString& message, const QString& replyTo, const QString& version,
    const QString& os, const QString& supportAddress);
// The build's support address.
QString supportAddress();
// Builds the draft for this build and system and asks the desktop to open it; done tells
// whether a mail program took it (false as well when no address could be formed), and is not
// called once context is gone.
void open(FeedbackKind kind, const QString& message, const QString& replyTo, QObject* context,
    std::function<void(bool opened)> done);

} // namespace FeedbackSender

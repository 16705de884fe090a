#include "business/GoogleServiceAccount.h"

#include <QJsonDocument>
#include <QJsonObject>

const QString& GoogleServiceAccount::defaultTokenURI()
{
    static const QString uri = QStringLiteral("https://oauth2.googleapis.com/token");
    return uri;
}

std::variant<GoogleServiceAccount, GAError> GoogleServiceAccount::fromJson(const QByteArray& json)
{
    QJsonParseError parseError {};
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return GAError::badKeyFile();
    const QJsonObject object = document.object();
    const QJsonValue type = object.value(QStringLiteral("type"));
    const QJsonValue email = object.value(QStringLiteral("client_email"));
    const QJsonValue key = object.value(QStringLiteral("private_key"));
    if (!type.isString() || type.toString() != QStringLiteral("service_account") || !email.isString()
        || !key.isString())
        return GAError::badKeyFile();
    const QJsonValue tokenURI = object.value(QStringLiteral("token_uri"));
    return GoogleServiceAccount {
        email.toString(),
        key.toString(),
        tokenURI.isString() ? tokenURI.toString() : defaultTokenURI(),
    };
}

#pragma once

#include "business/GAError.h"
#include "business/GoogleServiceAccount.h"
#include "platform/RsaPrivateKey.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QtGlobal>
#include <optional>
#include <variant>

// The signed login token (RS256, compact form) a service account trades for an access token.
namespace GoogleJWT {

// The read-only Google Analytics scope.
const QString& analyticsScope();

// Reads DER elements one after another from the start of some bytes.
class DERReader {
public:
    explicit DERReader(QByteArray bytes)
        : m_bytes(std::move(bytes))
    {
    }

    // The content of the element at position when it has the tag; position then moves past
    // the element. Definite lengths of up to four length bytes only; nothing for any other tag,
    // length form or an element running past the end.
    std::optional<QByteArray> readElement(quint8 tag);

    qsizetype position = 0;

private:
    QByteArray m_bytes;
};

// The DER bytes of the PKCS#1 RSA private key in a PEM text, in the PKCS#1 armour or unwrapped
// from the PKCS#8 one. The body must be strict base64 on lines ended by line feeds.
std::variant<QByteArray, GAError> pkcs1FromPEM(const QString& pem);

// The account's private key, ready to sign.
std::variant<platform::RsaPrivateKey, GAError> privateKey(const GoogleServiceAccount& account);

// The token for account at now, asking for scope, valid for an hour.
std::variant<QString, GAError> make(const GoogleServiceAccount& account, const QDateTime& now, const QString& scope);

} // namespace GoogleJWT

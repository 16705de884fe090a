#include "business/GoogleJWT.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

namespace GoogleJWT {

namespace {

constexpr quint8 kSequence = 0x30;
constexpr quint8 kInteger = 0x02;
constexpr quint8 kOctetString = 0x04;

QByteArray base64url(const QByteArray& bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// A JSON string literal: a quote or backslash in a key file cannot change the claims.
QByteArray jsonText(const QString& text)
{
    const QByteArray array = QJsonDocument(QJsonArray { text }).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

} // namespace

const QString& analyticsScope()
{
    static const QString scope = QStringLiteral("https://www.googleapis.com/auth/analytics.readonly");
    return scope;
}

std::optional<QByteArray> DERReader::readElement(quint8 tag)
{
    const qsizetype n = m_bytes.size();
    qsizetype p = position;
    if (p < 0 || p >= n || quint8(m_bytes[p]) != tag)
        return std::nullopt;
    ++p;
    if (p >= n)
        return std::nullopt;
    const quint8 first = quint8(m_bytes[p++]);
    quint64 length = first;
    if (first >= 0x80) {
        const int count = first - 0x80;
        if (count < 1 || count > 4 || p + count > n)
            return std::nullopt;
        length = 0;
        for (int i = 0; i < count; ++i)
            length = (length << 8) | quint8(m_bytes[p++]);
    }
    if (length > quint64(n - p))
        return std::nullopt;
    const QByteArray content = m_bytes.mid(p, qsizetype(length));
    position = p + qsizetype(length);
    return content;
}

std::variant<QByteArray, GAError> pkcs1FromPEM(const QString& pem)
{
    QString body;
    for (const QString& line : pem.split(u'\n', Qt::SkipEmptyParts))
        if (!line.startsWith(QStringLiteral("-----")))
            body += line;
    // Strict: a blank or a carriage return in the body is an error, not something to skip.
    const auto decoded = QByteArray::fromBase64Encoding(body.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    bool ascii = true;
    for (QChar ch : body)
        ascii = ascii && ch.unicode() < 0x80;
    if (!decoded || !ascii)
        return GAError::badPrivateKey();
    if (pem.contains(QStringLiteral("BEGIN RSA PRIVATE KEY")))
        return *decoded;

    // PKCS#8: SEQUENCE { version, algorithm, OCTET STRING holding the PKCS#1 key, … }.
    DERReader outer(*decoded);
    const auto info = outer.readElement(kSequence);
    if (!info)
        return GAError::badPrivateKey();
    DERReader inner(*info);
    if (!inner.readElement(kInteger) || !inner.readElement(kSequence))
        return GAError::badPrivateKey();
    const auto key = inner.readElement(kOctetString);
    if (!key)
        return GAError::badPrivateKey();
    return *key;
}

std::variant<platform::RsaPrivateKey, GAError> privateKey(const GoogleServiceAccount& account)
{
    const auto der = pkcs1FromPEM(account.privateKeyPEM);
    if (const auto* error = std::get_if<GAError>(&der))
        return *error;
    auto key = platform::RsaPrivateKey::fromPkcs1(std::get<QByteArray>(der));
    if (!key)
        return GAError::badPrivateKey();
    return *std::move(key);
}

std::variant<QString, GAError> make(const GoogleServiceAccount& account, const QDateTime& now, const QString& scope)
{
    // Whole seconds, the fraction dropped toward zero.
    const qint64 ms = now.toMSecsSinceEpoch();
    const qint64 iat = ms / 1000;
    const qint64 exp = iat + 3600;
    const QByteArray claims = "{\"iss\":" + jsonText(account.clientEmail) + ",\"scope\":" + jsonText(scope)
        + ",\"aud\":" + jsonText(account.tokenURI) + ",\"iat\":" + QByteArray::number(iat)
        + ",\"exp\":" + QByteArray::number(exp) + "}";
    const QByteArray input = base64url(R"({"alg":"RS256","typ":"JWT"})") + "." + base64url(claims);

    const auto key = privateKey(account);
    if (const auto* error = std::get_if<GAError>(&key))
        return *error;
    const auto signature = std::get<platform::RsaPrivateKey>(key).signSha256(input);
    if (!signature || signature->isEmpty())
        return GAError::signingFailed();
    return QString::fromLatin1(input + "." + base64url(*signature));
}

} // namespace GoogleJWT

#pragma once

#include "support/TestEnvironment.h"

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <openssl/evp.h>
#include <openssl/pem.h>

// The test-only service account of fixtures/: a throw-away key made for these tests alone.
namespace loginfixture {

inline QByteArray read(const QString& name)
{
    QFile file(testing::orvinta::sourceDir() + "/tests/business/fixtures/" + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline const QString kEmail = QStringLiteral("reader@orvinta-test.iam.gserviceaccount.com");

// A key file as Google hands it out, with the PEM of the given armour.
inline QByteArray keyFile(const QString& pemFile = QStringLiteral("test-key-pkcs8.pem"),
    const QString& tokenURI = QStringLiteral("https://oauth2.googleapis.com/token"))
{
    QJsonObject object {
        { "type", "service_account" },
        { "project_id", "orvinta-test" },
        { "private_key_id", "0123456789abcdef" },
        { "private_key", QString::fromLatin1(read(pemFile)) },
        { "client_email", kEmail },
        { "client_id", "1234567890" },
    };
    if (!tokenURI.isEmpty())
        object.insert("token_uri", tokenURI);
    return QJsonDocument(object).toJson();
}

// Whether signature is a valid RS256 signature of message under the fixture's public key.
inline bool verifies(const QByteArray& message, const QByteArray& signature)
{
    const QByteArray pem = read(QStringLiteral("test-key-public.pem"));
    BIO* bio = BIO_new_mem_buf(pem.constData(), int(pem.size()));
    EVP_PKEY* key = PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    const bool ok = key && EVP_DigestVerifyInit(context, nullptr, EVP_sha256(), nullptr, key) == 1
        && EVP_DigestVerify(context, reinterpret_cast<const unsigned char*>(signature.constData()),
               size_t(signature.size()), reinterpret_cast<const unsigned char*>(message.constData()),
               size_t(message.size()))
            == 1;
    EVP_MD_CTX_free(context);
    EVP_PKEY_free(key);
    return ok;
}

// Whether a compact JWT's signature holds.
inline bool tokenVerifies(const QByteArray& jwt)
{
    const int dot = jwt.lastIndexOf('.');
    if (dot < 0)
        return false;
    return verifies(jwt.left(dot), QByteArray::fromBase64(jwt.mid(dot + 1), QByteArray::Base64UrlEncoding));
}

// The claims of a compact JWT.
inline QJsonObject claims(const QByteArray& jwt)
{
    const QList<QByteArray> parts = jwt.split('.');
    return QJsonDocument::fromJson(QByteArray::fromBase64(parts.value(1), QByteArray::Base64UrlEncoding)).object();
}

} // namespace loginfixture

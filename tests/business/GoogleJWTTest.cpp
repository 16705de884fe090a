#include "LoginFixture.h"
#include "business/GoogleJWT.h"
#include "business/GoogleServiceAccount.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using loginfixture::keyFile;
using loginfixture::read;

namespace {

QByteArray der(quint8 tag, const QByteArray& content)
{
    const qsizetype n = content.size();
    QByteArray out(1, char(tag));
    if (n < 0x80)
        out += char(n);
    else
        out += QByteArray::fromHex("82") + char(n >> 8) + char(n & 0xff);
    return out + content;
}

QString armoured(const QByteArray& body, const char* label = "PRIVATE KEY")
{
    QString pem = QStringLiteral("-----BEGIN %1-----\n").arg(label);
    const QByteArray base64 = body.toBase64();
    for (qsizetype i = 0; i < base64.size(); i += 64)
        pem += QString::fromLatin1(base64.mid(i, 64)) + "\n";
    return pem + QStringLiteral("-----END %1-----\n").arg(label);
}

GoogleServiceAccount account(const QString& pemFile = QStringLiteral("test-key-pkcs8.pem"))
{
    return std::get<GoogleServiceAccount>(GoogleServiceAccount::fromJson(keyFile(pemFile)));
}

// The PKCS#1 bytes of the fixture key, straight from its PKCS#1 armour.
QByteArray fixturePkcs1()
{
    QByteArray body;
    for (const QByteArray& line : read("test-key-pkcs1.pem").split('\n'))
        if (!line.startsWith("-----"))
            body += line;
    return QByteArray::fromBase64(body);
}

const QDateTime kNow = QDateTime::fromSecsSinceEpoch(1773480600, QTimeZone::utc());

} // namespace

TEST(DERReaderTest, ReadsOneElementOrNothing)
{
    struct Case {
        const char* name;
        const char* hex;
        quint8 tag;
        std::optional<QByteArray> content;
    };
    const Case cases[] = {
        { "short length", "0403aabbcc", 0x04, QByteArray::fromHex("aabbcc") },
        { "empty content", "0500", 0x05, QByteArray() },
        { "long form, one byte, not minimal", "048103aabbcc", 0x04, QByteArray::fromHex("aabbcc") },
        { "long form, two bytes", "04820003aabbcc", 0x04, QByteArray::fromHex("aabbcc") },
        { "long form, four bytes", "0484" "00000003" "aabbcc", 0x04, QByteArray::fromHex("aabbcc") },
        { "indefinite length", "0480aabbcc0000", 0x04, std::nullopt },
        { "five length bytes", "0485" "0000000003" "aabbcc", 0x04, std::nullopt },
        { "content runs past the end", "0405aabbcc", 0x04, std::nullopt },
        { "length bytes run past the end", "048200", 0x04, std::nullopt },
        { "huge four-byte length", "0484ffffffff" "aa", 0x04, std::nullopt },
        { "wrong tag", "0203aabbcc", 0x04, std::nullopt },
        { "tag alone", "04", 0x04, std::nullopt },
        { "nothing", "", 0x04, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GoogleJWT::DERReader reader(QByteArray::fromHex(c.hex));
        EXPECT_EQ(reader.readElement(c.tag), c.content);
        // A read that fails leaves the reader where it was.
        EXPECT_EQ(reader.position, c.content ? QByteArray::fromHex(c.hex).size() : 0);
    }
}

TEST(DERReaderTest, ReadsElementsInTurn)
{
    GoogleJWT::DERReader reader(QByteArray::fromHex("020100" "3000" "0402abcd"));
    EXPECT_EQ(reader.readElement(0x02), QByteArray::fromHex("00"));
    EXPECT_EQ(reader.readElement(0x04), std::nullopt);
    EXPECT_EQ(reader.readElement(0x30), QByteArray());
    EXPECT_EQ(reader.readElement(0x04), QByteArray::fromHex("abcd"));
    EXPECT_EQ(reader.readElement(0x04), std::nullopt);
    EXPECT_EQ(reader.position, 9);
}

TEST(GoogleJWTTest, Pkcs1FromPEM)
{
    const QByteArray key = QByteArray::fromHex("3003020101");
    const QByteArray algorithm = der(0x30, der(0x06, QByteArray::fromHex("2a864886f70d010101")) + der(0x05, {}));
    const QByteArray pkcs8 = der(0x30, der(0x02, QByteArray(1, 0)) + algorithm + der(0x04, key));
    const QByteArray attributes = der(0xa0, der(0x05, {}));
    const QString fixture8 = QString::fromLatin1(read("test-key-pkcs8.pem"));

    struct Case {
        const char* name;
        QString pem;
        std::optional<QByteArray> pkcs1;
    };
    const Case cases[] = {
        { "PKCS#1 armour, taken as it is", QString::fromLatin1(read("test-key-pkcs1.pem")), fixturePkcs1() },
        { "PKCS#8 armour, unwrapped", fixture8, fixturePkcs1() },
        { "PKCS#8 built by hand", armoured(pkcs8), key },
        { "PKCS#8 with attributes after the key",
            armoured(der(0x30, der(0x02, QByteArray(1, 0)) + algorithm + der(0x04, key) + attributes)), key },
        { "PKCS#8 in the PKCS#1 armour is not unwrapped", armoured(pkcs8, "RSA PRIVATE KEY"), pkcs8 },
        { "body on one line without armour", QString::fromLatin1(pkcs8.toBase64()), key },
        { "lines ending in CR LF", QString(fixture8).replace("\n", "\r\n"), std::nullopt },
        { "a space in the body", QString(fixture8).replace(70, 1, " "), std::nullopt },
        { "not base64", "-----BEGIN PRIVATE KEY-----\n!!!!\n-----END PRIVATE KEY-----\n", std::nullopt },
        { "outer length indefinite", armoured(QByteArray::fromHex("3080") + pkcs8.mid(2)), std::nullopt },
        { "outer length with five bytes",
            armoured(QByteArray::fromHex("30850000000000") + pkcs8.mid(2)), std::nullopt },
        { "octet string runs past the end", armoured(pkcs8.left(pkcs8.size() - 1)), std::nullopt },
        { "no version", armoured(der(0x30, algorithm + der(0x04, key))), std::nullopt },
        { "no octet string", armoured(der(0x30, der(0x02, QByteArray(1, 0)) + algorithm)), std::nullopt },
        { "empty", QString(), std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = GoogleJWT::pkcs1FromPEM(c.pem);
        if (c.pkcs1) {
            ASSERT_TRUE(std::holds_alternative<QByteArray>(result));
            EXPECT_EQ(std::get<QByteArray>(result).toHex(), c.pkcs1->toHex());
        } else {
            ASSERT_TRUE(std::holds_alternative<GAError>(result));
            EXPECT_EQ(std::get<GAError>(result).description(), "Couldn't read the private key in that file.");
        }
    }
}

TEST(GoogleJWTTest, ReadsKeyFiles)
{
    const QString pem = QString::fromLatin1(read("test-key-pkcs8.pem"));
    auto file = [&](QJsonObject changes, const QStringList& drop = {}) {
        QJsonObject object = QJsonDocument::fromJson(keyFile()).object();
        for (auto it = changes.begin(); it != changes.end(); ++it)
            object.insert(it.key(), it.value());
        for (const QString& key : drop)
            object.remove(key);
        return QJsonDocument(object).toJson();
    };
    const QString google = "https://oauth2.googleapis.com/token";
    struct Case {
        const char* name;
        QByteArray json;
        std::optional<GoogleServiceAccount> account;
    };
    const Case cases[] = {
        { "key file", keyFile(), GoogleServiceAccount { loginfixture::kEmail, pem, google } },
        { "own token address", file({ { "token_uri", "http://127.0.0.1:9/token" } }),
            GoogleServiceAccount { loginfixture::kEmail, pem, "http://127.0.0.1:9/token" } },
        { "no token address", file({}, { "token_uri" }), GoogleServiceAccount { loginfixture::kEmail, pem, google } },
        { "token address a number", file({ { "token_uri", 7 } }),
            GoogleServiceAccount { loginfixture::kEmail, pem, google } },
        { "empty e-mail passes", file({ { "client_email", "" } }), GoogleServiceAccount { "", pem, google } },
        { "user credentials", file({ { "type", "authorized_user" } }), std::nullopt },
        { "no type", file({}, { "type" }), std::nullopt },
        { "type a number", file({ { "type", 1 } }), std::nullopt },
        { "no e-mail", file({}, { "client_email" }), std::nullopt },
        { "e-mail a list", file({ { "client_email", QJsonArray { "a" } } }), std::nullopt },
        { "no private key", file({}, { "private_key" }), std::nullopt },
        { "private key null", file({ { "private_key", QJsonValue::Null } }), std::nullopt },
        { "a list", "[" + keyFile() + "]", std::nullopt },
        { "not JSON", "type=service_account", std::nullopt },
        { "empty", "", std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = GoogleServiceAccount::fromJson(c.json);
        if (c.account) {
            ASSERT_TRUE(std::holds_alternative<GoogleServiceAccount>(result));
            EXPECT_EQ(std::get<GoogleServiceAccount>(result), *c.account);
        } else {
            ASSERT_TRUE(std::holds_alternative<GAError>(result));
            EXPECT_EQ(std::get<GAError>(result).description(),
                "That doesn't look like a Google service-account key file.");
        }
    }
}

TEST(GoogleJWTTest, SignsLikeTheOpensslTool)
{
    const QByteArray golden = read("golden-token.jwt").trimmed();
    ASSERT_FALSE(golden.isEmpty());
    for (const char* pem : { "test-key-pkcs1.pem", "test-key-pkcs8.pem" }) {
        SCOPED_TRACE(pem);
        const auto token = GoogleJWT::make(account(pem), kNow, GoogleJWT::analyticsScope());
        ASSERT_TRUE(std::holds_alternative<QString>(token));
        const QByteArray jwt = std::get<QString>(token).toLatin1();
        EXPECT_EQ(jwt, golden);
        EXPECT_TRUE(loginfixture::tokenVerifies(jwt));
        EXPECT_TRUE(jwt.startsWith("eyJhbGciOiJSUzI1NiIsInR5cCI6IkpXVCJ9."));
        EXPECT_EQ(jwt.count('.'), 2);
        EXPECT_FALSE(jwt.contains('=') || jwt.contains('+') || jwt.contains('/'));
    }
}

TEST(GoogleJWTTest, Claims)
{
    // A fraction of a second is dropped, never rounded up.
    const auto token = GoogleJWT::make(account(), kNow.addMSecs(999), "scope");
    ASSERT_TRUE(std::holds_alternative<QString>(token));
    const QJsonObject claims = loginfixture::claims(std::get<QString>(token).toLatin1());
    EXPECT_EQ(claims.value("iat").toInteger(), 1773480600);
    EXPECT_EQ(claims.value("exp").toInteger(), 1773480600 + 3600);
    EXPECT_EQ(claims.value("scope").toString(), "scope");
    EXPECT_EQ(claims.value("aud").toString(), "https://oauth2.googleapis.com/token");

    // A quote or backslash in the key file stays inside its own claim.
    GoogleServiceAccount odd = account();
    odd.clientEmail = R"(a"b\c@x)";
    odd.tokenURI = R"(https://x/","iss":"evil)";
    const auto oddToken = GoogleJWT::make(odd, kNow, "scope");
    ASSERT_TRUE(std::holds_alternative<QString>(oddToken));
    const QJsonObject oddClaims = loginfixture::claims(std::get<QString>(oddToken).toLatin1());
    EXPECT_EQ(oddClaims.value("iss").toString(), odd.clientEmail);
    EXPECT_EQ(oddClaims.value("aud").toString(), odd.tokenURI);
    EXPECT_EQ(oddClaims.size(), 5);
}

TEST(GoogleJWTTest, UnreadableKeys)
{
    GoogleServiceAccount broken = account();
    broken.privateKeyPEM = armoured(QByteArray::fromHex("3003020101"), "RSA PRIVATE KEY");
    GoogleServiceAccount empty = account();
    empty.privateKeyPEM.clear();
    for (const auto& acc : { broken, empty }) {
        const auto key = GoogleJWT::privateKey(acc);
        ASSERT_TRUE(std::holds_alternative<GAError>(key));
        EXPECT_EQ(std::get<GAError>(key), GAError::badPrivateKey());
        const auto token = GoogleJWT::make(acc, kNow, "scope");
        ASSERT_TRUE(std::holds_alternative<GAError>(token));
        EXPECT_EQ(std::get<GAError>(token).description(), "Couldn't read the private key in that file.");
    }
}

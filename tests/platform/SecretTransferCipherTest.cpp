#include "platform/linux/SecretTransferCipher.h"

#include <QByteArray>
#include <QString>
#include <gtest/gtest.h>

using platform::secretservice::SecretTransferCipher;

namespace {

// The 1024-bit prime of RFC 2409's second Oakley group.
const QByteArray kPrime = QByteArray::fromHex(
    "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A08798E3404DD"
    "EF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B0BFF5CB6F406B7ED"
    "EE386BFB5A899FA5AE9F24117C4B1FE649286651ECE65381FFFFFFFFFFFFFFFF");

// Two parties that agree on a key the way a client and the keyring do.
std::pair<std::unique_ptr<SecretTransferCipher>, std::unique_ptr<SecretTransferCipher>> agreedPair()
{
    auto ours = SecretTransferCipher::create();
    auto theirs = SecretTransferCipher::create();
    if (!ours || !theirs)
        return {};
    const QByteArray ourPublic = ours->publicKey();
    if (!ours->agree(theirs->publicKey()) || !theirs->agree(ourPublic))
        return {};
    return { std::move(ours), std::move(theirs) };
}

} // namespace

TEST(SecretTransferCipherTest, BothSidesOfTheExchangeShareOneKey)
{
    auto [ours, theirs] = agreedPair();
    ASSERT_TRUE(ours && theirs);
    EXPECT_EQ(ours->publicKey().size(), 128);
    EXPECT_NE(ours->publicKey(), theirs->publicKey());

    // Lengths around the block size, empty and binary included.
    for (const QByteArray& plain : { QByteArray(), QByteArray("k"), QByteArray(15, 'x'), QByteArray(16, 'y'),
             QByteArray(17, 'z'), QByteArray("\x00\xff\x10", 3), QString("sk-ü✓").toUtf8() }) {
        SCOPED_TRACE(plain.toHex().toStdString());
        const auto sealed = ours->encrypt(plain);
        ASSERT_TRUE(sealed);
        EXPECT_EQ(sealed->iv.size(), 16);
        EXPECT_EQ(sealed->data.size(), (plain.size() / 16 + 1) * 16);
        EXPECT_EQ(theirs->decrypt(sealed->iv, sealed->data), plain);
    }
}

TEST(SecretTransferCipherTest, EverySecretGetsAFreshIv)
{
    auto [ours, theirs] = agreedPair();
    ASSERT_TRUE(ours && theirs);
    const auto first = ours->encrypt("same secret");
    const auto second = ours->encrypt("same secret");
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->iv, second->iv);
    EXPECT_NE(first->data, second->data);
}

TEST(SecretTransferCipherTest, WrongIvKeyOrPaddingIsRefused)
{
    auto [ours, theirs] = agreedPair();
    auto stranger = agreedPair().first;
    ASSERT_TRUE(ours && theirs && stranger);
    const auto sealed = ours->encrypt("sixteen bytes!!!");
    ASSERT_TRUE(sealed);

    QByteArray truncated = sealed->data;
    truncated.chop(1);
    EXPECT_FALSE(theirs->decrypt(sealed->iv.left(15), sealed->data));
    EXPECT_FALSE(theirs->decrypt(sealed->iv, truncated));
    EXPECT_FALSE(theirs->decrypt(sealed->iv, QByteArray()));
    // Another session's key almost never yields valid padding; when it does, not the secret.
    EXPECT_NE(stranger->decrypt(sealed->iv, sealed->data), std::optional<QByteArray>("sixteen bytes!!!"));
}

TEST(SecretTransferCipherTest, ServiceValuesOutsideTheGroupAreRefused)
{
    QByteArray primeMinusOne = kPrime;
    primeMinusOne[primeMinusOne.size() - 1] = char(0xfe);
    struct Row {
        const char* name;
        QByteArray value;
    };
    const Row rows[] = {
        { "empty", QByteArray() },
        { "zero", QByteArray(1, '\x00') },
        { "one", QByteArray(1, '\x01') },
        { "one padded", QByteArray(127, '\x00') + QByteArray(1, '\x01') },
        { "p - 1", primeMinusOne },
        { "p", kPrime },
        { "longer than the group", QByteArray(129, '\x02') },
        { "all ones", QByteArray(128, '\xff') },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto cipher = SecretTransferCipher::create();
        ASSERT_TRUE(cipher);
        EXPECT_FALSE(cipher->agree(row.value));
        EXPECT_FALSE(cipher->agreed());
        EXPECT_FALSE(cipher->encrypt("secret"));
    }
    // Two is a proper element, and an agreed session takes no second value.
    auto cipher = SecretTransferCipher::create();
    ASSERT_TRUE(cipher);
    EXPECT_TRUE(cipher->agree(QByteArray(1, '\x02')));
    EXPECT_FALSE(cipher->agree(QByteArray(1, '\x03')));
}

/*
 * Agrees one session key with the keyring service, then seals and opens secrets under it, with
 * every cryptographic call going through LibCrypto. create() makes the key pair, agree() turns the
 * service's public value into the key, and encrypt() and decrypt() share run(), which refuses to
 * work until m_agreed is set. Keys holds the numbers and the key, and its destructor releases
 * them. Failures come back as null, false or nullopt.
 */
#include "platform/linux/SecretTransferCipher.h"

#include "platform/linux/LibCrypto.h"

#include <array>
#include <climits>

namespace platform::secretservice {

namespace {

// The group's size: the shared value is hashed at this length, zero-padded in front.
constexpr int kGroupBytes = 128;
constexpr int kKeyBytes = 16;
constexpr int kBlockBytes = 16;

// The deleter is the library's own free function, handed over with the pointer. unique_ptr skips
// it for null, so a failed allocation needs no special care.
template <typename T>
using Owned = std::unique_ptr<T, void (*)(T*)>;

} // namespace

struct SecretTransferCipher::Keys {
    explicit Keys(const LibCrypto& library)
        : crypto(library)
    {
    }
    // Also runs when create() gives up halfway or agree() never succeeded; the OpenSSL free
    // functions accept null.
    ~Keys()
    {
        crypto.BN_clear_free(exponent);
        crypto.BN_free(prime);
        crypto.OPENSSL_cleanse(key.data(), key.size());
    }
    Keys(const Keys&) = delete;
    Keys& operator=(const Keys&) = delete;

    const LibCrypto& crypto;
    BIGNUM* prime = nullptr;
    // Our private value, until the session key is derived.
    BIGNUM* exponent = nullptr;
    std::array<unsigned char, kKeyBytes> key {};
};

SecretTransferCipher::SecretTransferCipher(std::unique_ptr<Keys> keys)
    : m_keys(std::move(keys))
{
}

SecretTransferCipher::~SecretTransferCipher() = default;

std::unique_ptr<SecretTransferCipher> SecretTransferCipher::create()
{
    const LibCrypto* crypto = LibCrypto::get();
    if (!crypto)
        return nullptr;
    auto keys = std::make_unique<Keys>(*crypto);
    keys->prime = crypto->BN_get_rfc2409_prime_1024(nullptr);
    keys->exponent = crypto->BN_secure_new();
    Owned<BN_CTX> context(crypto->BN_CTX_secure_new(), crypto->BN_CTX_free);
    Owned<BIGNUM> generator(crypto->BN_new(), crypto->BN_free);
    Owned<BIGNUM> range(keys->prime ? crypto->BN_dup(keys->prime) : nullptr, crypto->BN_free);
    Owned<BIGNUM> value(crypto->BN_new(), crypto->BN_free);
    if (!keys->prime || !keys->exponent || !context || !generator || !range || !value)
        return nullptr;

    // The private value is drawn from [2, p - 2].
    QByteArray publicKey(kGroupBytes, '\0');
    // Makes BN_mod_exp take its constant-time path, so its timing does not depend on the private
    // value. Must be set before the exponent is used; it still holds in agree().
    crypto->BN_set_flags(keys->exponent, BN_FLG_CONSTTIME);
    // The draw is from 0 up to but excluding p - 3, then shifted by 2: were p 23, it would give 0
    // to 19, hence 2 to 21.
    const bool made = crypto->BN_sub_word(range.get(), 3) && crypto->BN_priv_rand_range(keys->exponent, range.get())
        && crypto->BN_add_word(keys->exponent, 2) && crypto->BN_set_word(generator.get(), 2)
        && crypto->BN_mod_exp(value.get(), generator.get(), keys->exponent, keys->prime, context.get())
        && crypto->BN_bn2binpad(value.get(), reinterpret_cast<unsigned char*>(publicKey.data()), kGroupBytes)
            == kGroupBytes;
    if (!made)
        return nullptr;
    // The constructor is private, so make_unique cannot reach it.
    std::unique_ptr<SecretTransferCipher> cipher(new SecretTransferCipher(std::move(keys)));
    cipher->m_publicKey = publicKey;
    return cipher;
}

bool SecretTransferCipher::agree(const QByteArray& servicePublicKey)
{
    Keys& keys = *m_keys;
    const LibCrypto& crypto = keys.crypto;
    // A key once agreed is never replaced. A value shorter than the group size is accepted, since
    // it is read as a big-endian number.
    if (m_agreed || !keys.exponent || servicePublicKey.isEmpty() || servicePublicKey.size() > kGroupBytes)
        return false;
    Owned<BIGNUM> peer(crypto.BN_bin2bn(reinterpret_cast<const unsigned char*>(servicePublicKey.constData()),
                           int(servicePublicKey.size()), nullptr),
        crypto.BN_free);
    Owned<BIGNUM> upper(crypto.BN_dup(keys.prime), crypto.BN_free);
    Owned<BIGNUM> shared(crypto.BN_secure_new(), crypto.BN_clear_free);
    Owned<BN_CTX> context(crypto.BN_CTX_secure_new(), crypto.BN_CTX_free);
    if (!peer || !upper || !shared || !context || !crypto.BN_sub_word(upper.get(), 1))
        return false;
    // 0, 1 and p - 1 (and anything outside the group) would make the shared value guessable.
    if (crypto.BN_cmp(peer.get(), crypto.BN_value_one()) <= 0 || crypto.BN_cmp(peer.get(), upper.get()) >= 0)
        return false;

    std::array<unsigned char, kGroupBytes> material {};
    Owned<EVP_PKEY_CTX> kdf(crypto.EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr), crypto.EVP_PKEY_CTX_free);
    // Holds the room in key on the way in and the bytes written on the way out.
    size_t length = kKeyBytes;
    const bool derived = kdf && crypto.BN_mod_exp(shared.get(), peer.get(), keys.exponent, keys.prime, context.get())
        && crypto.BN_bn2binpad(shared.get(), material.data(), kGroupBytes) == kGroupBytes
        && crypto.EVP_PKEY_derive_init(kdf.get()) > 0 && crypto.EVP_PKEY_CTX_set_hkdf_md(kdf.get(), crypto.EVP_sha256()) > 0
        && crypto.EVP_PKEY_CTX_set1_hkdf_key(kdf.get(), material.data(), kGroupBytes) > 0
        && crypto.EVP_PKEY_derive(kdf.get(), keys.key.data(), &length) > 0 && length == kKeyBytes;
    // Wiped before the result is looked at, so success and failure both clear it.
    crypto.OPENSSL_cleanse(material.data(), material.size());
    if (!derived) {
        crypto.OPENSSL_cleanse(keys.key.data(), keys.key.size());
        return false;
    }
    crypto.BN_clear_free(keys.exponent);
    // Keeps ~Keys from freeing the number a second time.
    keys.exponent = nullptr;
    m_agreed = true;
    return true;
}

std::optional<SecretTransferCipher::Sealed> SecretTransferCipher::encrypt(const QByteArray& plain) const
{
    QByteArray iv(kBlockBytes, '\0');
    // RAND_bytes can return a negative value on failure, so only 1 counts as success.
    if (!m_agreed || m_keys->crypto.RAND_bytes(reinterpret_cast<unsigned char*>(iv.data()), kBlockBytes) != 1)
        return std::nullopt;
    auto data = run(true, iv, plain);
    if (!data)
        return std::nullopt;
    return Sealed { iv, *data };
}

std::optional<QByteArray> SecretTransferCipher::decrypt(const QByteArray& iv, const QByteArray& data) const
{
    return run(false, iv, data);
}

std::optional<QByteArray> SecretTransferCipher::run(bool encrypting, const QByteArray& iv, const QByteArray& input) const
{
    const LibCrypto& crypto = m_keys->crypto;
    // OpenSSL takes lengths as int; the margin leaves room for the padding block.
    if (!m_agreed || iv.size() != kBlockBytes || input.size() > INT_MAX - kBlockBytes)
        return std::nullopt;
    Owned<EVP_CIPHER_CTX> context(crypto.EVP_CIPHER_CTX_new(), crypto.EVP_CIPHER_CTX_free);
    // Padding adds 1 to 16 bytes: 20 bytes of plain text become 32, and 16 also become 32.
    QByteArray output(input.size() + kBlockBytes, '\0');
    auto* out = reinterpret_cast<unsigned char*>(output.data());
    int written = 0;
    int tail = 0;
    // When decrypting, the final step checks the padding and fails on empty data or a length that
    // is not a multiple of 16.
    const bool done = context
        && crypto.EVP_CipherInit_ex(context.get(), crypto.EVP_aes_128_cbc(), nullptr, m_keys->key.data(),
               reinterpret_cast<const unsigned char*>(iv.constData()), encrypting ? 1 : 0)
        && crypto.EVP_CipherUpdate(context.get(), out, &written,
            reinterpret_cast<const unsigned char*>(input.constData()), int(input.size()))
        && crypto.EVP_CipherFinal_ex(context.get(), out + written, &tail);
    if (!done) {
        // A failed decryption may already have written plain text here.
        crypto.OPENSSL_cleanse(output.data(), size_t(output.size()));
        return std::nullopt;
    }
    output.truncate(written + tail);
    return output;
}

} // namespace platform::secretservice

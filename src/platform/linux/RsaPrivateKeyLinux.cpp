#include "platform/RsaPrivateKey.h"

#include "platform/linux/LibCrypto.h"

#include <climits>

namespace platform {

RsaPrivateKey::RsaPrivateKey(std::shared_ptr<evp_pkey_st> key)
    : m_key(std::move(key))
{
}

std::optional<RsaPrivateKey> RsaPrivateKey::fromPkcs1(const QByteArray& der)
{
    const LibCrypto* crypto = LibCrypto::get();
    if (!crypto || der.isEmpty() || der.size() > LONG_MAX)
        return std::nullopt;
    const auto* bytes = reinterpret_cast<const unsigned char*>(der.constData());
    EVP_PKEY* key = crypto->d2i_PrivateKey(EVP_PKEY_RSA, nullptr, &bytes, static_cast<long>(der.size()));
    if (!key)
        return std::nullopt;
    return RsaPrivateKey(std::shared_ptr<evp_pkey_st>(key, crypto->EVP_PKEY_free));
}

std::optional<QByteArray> RsaPrivateKey::signSha256(const QByteArray& message) const
{
    // A key exists only once the library is loaded.
    const LibCrypto& crypto = *LibCrypto::get();
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(crypto.EVP_MD_CTX_new(), crypto.EVP_MD_CTX_free);
    // PKCS#1 v1.5 is the default padding of an RSA signing context.
    if (!context || crypto.EVP_DigestSignInit(context.get(), nullptr, crypto.EVP_sha256(), nullptr, m_key.get()) != 1)
        return std::nullopt;
    const auto* input = reinterpret_cast<const unsigned char*>(message.constData());
    size_t length = 0;
    if (crypto.EVP_DigestSign(context.get(), nullptr, &length, input, size_t(message.size())) != 1)
        return std::nullopt;
    QByteArray signature(qsizetype(length), Qt::Uninitialized);
    if (crypto.EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length, input,
            size_t(message.size()))
        != 1)
        return std::nullopt;
    signature.truncate(qsizetype(length));
    return signature;
}

} // namespace platform

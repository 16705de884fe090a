#pragma once

#include <QByteArray>
#include <memory>
#include <optional>

struct evp_pkey_st;

namespace platform {

// An RSA private key for signing. libcrypto is loaded when the first key is made, never before.
class RsaPrivateKey {
public:
    // From the DER bytes of a PKCS#1 RSAPrivateKey; none when they hold no RSA key or libcrypto
    // cannot be loaded.
    static std::optional<RsaPrivateKey> fromPkcs1(const QByteArray& der);

    // An RSASSA-PKCS1-v1_5 signature with SHA-256 over message; none when signing fails.
    std::optional<QByteArray> signSha256(const QByteArray& message) const;

private:
    explicit RsaPrivateKey(std::shared_ptr<evp_pkey_st> key);

    std::shared_ptr<evp_pkey_st> m_key;
};

} // namespace platform

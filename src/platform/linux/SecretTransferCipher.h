#pragma once

#include <QByteArray>
#include <memory>
#include <optional>

namespace platform::secretservice {

// The client's half of the Secret Service's encrypted transfer: a Diffie-Hellman exchange over the
// 1024-bit group of RFC 2409 (generator 2), HKDF-SHA256 of the shared value (no salt, no info) to a
// 16-byte key, and AES-128-CBC with PKCS#7 padding under a fresh IV for each secret. Secrets then
// cross the session bus unreadable to anyone watching it. Key material is wiped once done with.
class SecretTransferCipher {
public:
    // The session algorithm's name in OpenSession.
    static constexpr const char* kAlgorithm = "dh-ietf1024-sha256-aes128-cbc-pkcs7";

    // A fresh key pair, or null when the crypto library cannot be loaded or fails.
    static std::unique_ptr<SecretTransferCipher> create();
    ~SecretTransferCipher();
    SecretTransferCipher(const SecretTransferCipher&) = delete;
    SecretTransferCipher& operator=(const SecretTransferCipher&) = delete;

    // Our public value, big-endian, as OpenSession's input carries it.
    const QByteArray& publicKey() const { return m_publicKey; }

    // Derives the session key from the service's public value (OpenSession's output) and wipes
    // our private value. False, and no key, when the value is not a proper group element.
    bool agree(const QByteArray& servicePublicKey);
    bool agreed() const { return m_agreed; }

    struct Sealed {
        QByteArray iv;
        QByteArray data;
    };
    // Needs agree() first.
    std::optional<Sealed> encrypt(const QByteArray& plain) const;
    // Nothing when the IV or the padding is wrong.
    std::optional<QByteArray> decrypt(const QByteArray& iv, const QByteArray& data) const;

private:
    struct Keys;
    explicit SecretTransferCipher(std::unique_ptr<Keys> keys);
    std::optional<QByteArray> run(bool encrypting, const QByteArray& iv, const QByteArray& input) const;

    std::unique_ptr<Keys> m_keys;
    QByteArray m_publicKey;
    bool m_agreed = false;
};

} // namespace platform::secretservice

/*
 * Checks an Ed25519 signature over a message against a PEM public key, using the libcrypto
 * functions that LibCrypto::get() hands out. A missing library, a malformed input and a wrong
 * signature all give the same false.
 */
#include "platform/Signature.h"

#include "platform/linux/LibCrypto.h"

namespace platform::Signature {

bool verifyEd25519(const QByteArray& message, const QByteArray& signature, const QByteArray& publicKeyPem)
{
    const LibCrypto* crypto = LibCrypto::get();
    if (!crypto || signature.size() != 64 || publicKeyPem.isEmpty())
        return false;
    BIO* bio = crypto->BIO_new_mem_buf(publicKeyPem.constData(), int(publicKeyPem.size()));
    if (!bio)
        return false;
    EVP_PKEY* key = crypto->PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
    crypto->BIO_free(bio);
    if (!key)
        return false;
    // Stays false unless both calls return exactly 1: OpenSSL reports some errors as negative
    // numbers, which would convert to true.
    bool valid = false;
    // Other kinds of key, such as RSA, parse from PEM too.
    if (crypto->EVP_PKEY_get_base_id(key) == EVP_PKEY_ED25519) {
        if (EVP_MD_CTX* ctx = crypto->EVP_MD_CTX_new()) {
            // Ed25519 signs the message itself: no separate digest.
            valid = crypto->EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, key) == 1
                && crypto->EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(signature.constData()),
                       size_t(signature.size()), reinterpret_cast<const unsigned char*>(message.constData()),
                       size_t(message.size()))
                    == 1;
            crypto->EVP_MD_CTX_free(ctx);
        }
    }
    crypto->EVP_PKEY_free(key);
    return valid;
}

} // namespace platform::Signature

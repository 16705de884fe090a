#pragma once

#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/pem.h>
#include <openssl/rand.h>

namespace platform {

// The libcrypto functions the program calls, bound when first needed: the library is never
// mapped at start-up, only when a feature that encrypts or signs is first used.
#define ORVINTA_LIBCRYPTO_FUNCTIONS(X)                                                                           \
    X(BN_new) X(BN_secure_new) X(BN_free) X(BN_clear_free) X(BN_CTX_secure_new) X(BN_CTX_free)                    \
    X(BN_get_rfc2409_prime_1024) X(BN_set_word) X(BN_add_word) X(BN_sub_word) X(BN_dup) X(BN_cmp) X(BN_value_one)                \
    X(BN_set_flags) X(BN_priv_rand_range) X(BN_mod_exp) X(BN_bin2bn) X(BN_bn2binpad)              \
    X(EVP_PKEY_CTX_new_id) X(EVP_PKEY_CTX_free) X(EVP_PKEY_derive_init) X(EVP_PKEY_CTX_set_hkdf_md)              \
    X(EVP_PKEY_CTX_set1_hkdf_key) X(EVP_PKEY_derive) X(EVP_sha256)                                               \
    X(EVP_CIPHER_CTX_new) X(EVP_CIPHER_CTX_free) X(EVP_aes_128_cbc) X(EVP_CipherInit_ex) X(EVP_CipherUpdate)     \
    X(EVP_CipherFinal_ex) X(RAND_bytes) X(OPENSSL_cleanse)                                                       \
    X(d2i_PrivateKey) X(EVP_PKEY_free) X(EVP_MD_CTX_new) X(EVP_MD_CTX_free) X(EVP_DigestSignInit) X(EVP_DigestSign) \
    X(BIO_new_mem_buf) X(BIO_free) X(PEM_read_bio_PUBKEY) X(EVP_PKEY_get_base_id)                                 \
    X(EVP_DigestVerifyInit) X(EVP_DigestVerify)

struct LibCrypto {
#define ORVINTA_LIBCRYPTO_MEMBER(name) decltype(&::name) name = nullptr;
    ORVINTA_LIBCRYPTO_FUNCTIONS(ORVINTA_LIBCRYPTO_MEMBER)
#undef ORVINTA_LIBCRYPTO_MEMBER

    // The loaded library with every function above bound, or null when it cannot be loaded.
    // Loads on the first call; safe from any thread.
    static const LibCrypto* get();
};

} // namespace platform

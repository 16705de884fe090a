#pragma once

#include <QByteArray>

namespace platform::Signature {

// Whether signature is a valid Ed25519 signature of message under the public key in PEM form
// ("-----BEGIN PUBLIC KEY-----"). False for a key of another type, a malformed key or
// signature, or when the crypto library cannot be loaded.
bool verifyEd25519(const QByteArray& message, const QByteArray& signature, const QByteArray& publicKeyPem);

} // namespace platform::Signature

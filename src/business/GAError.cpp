#include "business/GAError.h"

QString GAError::description() const
{
    switch (kind) {
    case Kind::BadResponse:
        return payload;
    case Kind::BadKeyFile:
        return QStringLiteral("That doesn't look like a Google service-account key file.");
    case Kind::BadPrivateKey:
        return QStringLiteral("Couldn't read the private key in that file.");
    case Kind::SigningFailed:
        return QStringLiteral("Couldn't sign the login request.");
    }
    return payload;
}

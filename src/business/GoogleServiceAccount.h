#pragma once

#include "business/GAError.h"

#include <QByteArray>
#include <QString>
#include <variant>

// The parts of a Google service-account key file the login needs.
struct GoogleServiceAccount {
    QString clientEmail;
    // The PEM text as the file holds it, after JSON unescaping.
    QString privateKeyPEM;
    // Where tokens are asked for; also the login's audience.
    QString tokenURI;

    // Google's OAuth token endpoint, for key files that name none.
    static const QString& defaultTokenURI();

    // Reads a key file: a JSON object of "type" "service_account" with text "client_email" and
    // "private_key"; anything else is BadKeyFile.
    static std::variant<GoogleServiceAccount, GAError> fromJson(const QByteArray& json);

    bool operator==(const GoogleServiceAccount&) const = default;
};

#pragma once

#include <QString>

// Why the Google Analytics login could not be made. Returned, never thrown.
struct GAError {
    enum class Kind { BadResponse, BadKeyFile, BadPrivateKey, SigningFailed };

    Kind kind;
    // The text of a BadResponse.
    QString payload;

    static GAError badResponse(const QString& text) { return { Kind::BadResponse, text }; }
    static GAError badKeyFile() { return { Kind::BadKeyFile, {} }; }
    static GAError badPrivateKey() { return { Kind::BadPrivateKey, {} }; }
    static GAError signingFailed() { return { Kind::SigningFailed, {} }; }

    // The text the user sees.
    QString description() const;

    bool operator==(const GAError&) const = default;
};

#pragma once

#include <QString>
#include <optional>

// A web address kept exactly as it was built or typed ("HTTP://Ab.cd" stays so); it is parsed
// only to check it and to read its parts. Two addresses are equal when their texts are.
class WebAddress {
public:
    // An address from text that parses as an absolute URL; none otherwise.
    static std::optional<WebAddress> parse(const QString& text);
    // As parse, but only http and https addresses.
    static std::optional<WebAddress> parseWeb(const QString& text);

    const QString& text() const { return m_text; }
    // Lower-cased.
    QString scheme() const;
    // As written; empty when there is none.
    QString host() const;
    // The port as written after the host; empty when there is none.
    QString port() const;
    // Percent-decoded; empty when there is none.
    QString path() const;
    bool isWeb() const;

    bool operator==(const WebAddress&) const = default;

private:
    explicit WebAddress(QString text)
        : m_text(std::move(text))
    {
    }
    QString m_text;
};

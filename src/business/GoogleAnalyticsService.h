#pragma once

#include "app/Keychain.h"
#include "business/AnalyticsSource.h"
#include "business/GAError.h"
#include "business/GoogleServiceAccount.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>
#include <variant>

class LiveActivityCenter;
namespace platform {
class Defaults;
}

// Website figures from Google Analytics 4. The service-account key file lives in the keyring as
// "ga_service_account"; the service signs its own login, trades it for an access token (kept in
// memory for nearly an hour) and asks for the four reports of the property in "ga_property_id"
// at once. A round's figures are shown only when all four answered; after a failure the last good
// ones stay, marked outdated. Main thread only.
//
// ORVINTA_MOCK_GA names a test server on this machine that answers the reports (never the
// login) and makes the refresh run every 4 seconds.
class GoogleAnalyticsService : public AnalyticsSource {
    Q_OBJECT
public:
    static constexpr int kTimeoutMs = 20000;

    GoogleAnalyticsService(Keychain& keychain, platform::Defaults& defaults, LiveActivityCenter& live,
        int timeoutMs = kTimeoutMs, QObject* parent = nullptr);
    static GoogleAnalyticsService& shared();

    // The account of the stored key, none when no readable key is stored.
    const std::optional<QString>& connectedEmail() const { return m_connectedEmail; }
    // The stored key file, when one is stored and reads as a service-account key.
    std::optional<GoogleServiceAccount> account();
    int intervalMs() const override;

    // Asks for everything now when a key and a usable property id are stored.
    void refresh() override;
    // Checks and stores a key file's text and refreshes with it at once; the text to show when
    // it is refused. keyNotSaved follows when the keyring refuses it.
    std::optional<QString> saveKey(const QString& text);
    // Also forgets the token.
    void clearKey() override;

private:
    struct Token {
        QString value;
        QDateTime expires;
    };
    struct Round;
    using TokenDone = std::function<void(const std::variant<QString, GAError>&)>;

    void request();
    // Drops the token, the account and the figures of the key in use and every answer still on
    // its way.
    void forget();
    void withToken(const GoogleServiceAccount& account, TokenDone done);
    void fetchAll(const QString& property, const QString& token, const QString& email, const AnswerGate::Ticket& round);
    void post(const AnswerGate::Ticket& round, const QUrl& url, const QJsonObject& body, const QString& bearer, Done done);
    void finish(const Round& round);
    // The round failed: nothing of it is shown, the last good figures stay, marked outdated.
    void fail(const QString& error);
    static QString friendly(const QString& error, const QString& email, const QString& property);
    // The property id in the settings, normalised; none when it is no usable id.
    std::optional<QString> property() const;

    Keychain& m_keychain;
    bool m_mock = false;
    QUrl m_apiBase;
    std::optional<QString> m_connectedEmail;
    std::optional<Token> m_token;
    // The property the figures are of.
    std::optional<QString> m_property;
};

#pragma once

#include "app/Keychain.h"
#include "business/AnalyticsFigures.h"
#include "business/GAError.h"
#include "business/GoogleServiceAccount.h"

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

class LiveActivityCenter;
namespace platform {
class Defaults;
}

// Website figures from Google Analytics 4. The service-account key file lives in the keyring as
// "ga_service_account"; the service signs its own login, trades it for an access token (kept in
// memory for nearly an hour) and asks for the four reports at once. While Google is the chosen
// provider the live count also goes to the closed pill. Main thread only.
//
// ORVINTA_MOCK_GA names a test server on this machine that answers the reports (never the
// login) and makes the refresh run every 4 seconds.
class GoogleAnalyticsService : public QObject {
    Q_OBJECT
public:
    static constexpr int kTimeoutMs = 20000;

    GoogleAnalyticsService(Keychain& keychain, platform::Defaults& defaults, LiveActivityCenter& live,
        int timeoutMs = kTimeoutMs, QObject* parent = nullptr);
    static GoogleAnalyticsService& shared();

    const AnalyticsFigures& figures() const { return m_figures; }
    // The account of the stored key, none when no readable key is stored.
    const std::optional<QString>& connectedEmail() const { return m_connectedEmail; }
    // The window, 7 or 30 days; the caller refreshes.
    void setDays(int days);
    // The stored key file, when one is stored and reads as a service-account key.
    std::optional<GoogleServiceAccount> account();
    // How often the refresh runs once started.
    int intervalMs() const;

    // Starts the periodic refresh and refreshes now; does nothing when it already runs.
    void start();
    // Asks for everything now when a key and a usable property id are stored.
    void refresh();
    // Checks and stores a key file's text and refreshes with it at once; the text to show when
    // it is refused. keyNotSaved follows when the keyring refuses it.
    std::optional<QString> saveKey(const QString& text);
    // Forgets the key, the token and the connection's live count and lists; answers still on
    // their way are dropped. When the keyring keeps the key, it is back with an error.
    void clear();

signals:
    void changed();
    // The keyring refused the key last saved: it is gone, with what was read with it.
    void keyNotSaved();

private:
    struct Token {
        QString value;
        QDateTime expires;
    };
    struct Round;
    using TokenDone = std::function<void(const std::variant<QString, GAError>&)>;
    using ReportDone = std::function<void(const std::optional<QJsonObject>& reply, const std::optional<QString>& error)>;

    void request();
    // Drops the token, the account and the figures of the key in use and every answer still on
    // its way.
    void forget();
    void withToken(const GoogleServiceAccount& account, quint64 generation, TokenDone done);
    void fetchAll(const QString& property, const QString& token, const QString& email, quint64 generation);
    void post(const QUrl& url, const QJsonObject& body, const QString& bearer, ReportDone done);
    void finish(const Round& round, quint64 generation);
    static QString friendly(const QString& error, const QString& email, const QString& property);

    Keychain& m_keychain;
    platform::Defaults& m_defaults;
    LiveActivityCenter& m_live;
    int m_timeoutMs;
    bool m_mock = false;
    QUrl m_apiBase;
    AnalyticsFigures m_figures;
    std::optional<QString> m_connectedEmail;
    std::optional<Token> m_token;
    // Bumped whenever the key changes, so answers asked with an older key are dropped.
    quint64 m_generation = 0;
    std::unique_ptr<QTimer> m_timer;
};

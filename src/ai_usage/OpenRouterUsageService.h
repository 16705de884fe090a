#pragma once

#include "ai_usage/OpenRouterLogic.h"
#include "app/AnswerGate.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

class Keychain;

namespace platform {
class Defaults;
}

// The OpenRouter key the user pasted (kept in the keyring as "openrouter_ai", nowhere else) and
// what OpenRouter's key endpoint tells about it. The key never appears in an error, a setting, a
// log line or an address. Main thread only.
class OpenRouterUsageService : public QObject {
    Q_OBJECT
public:
    static constexpr int kTimeoutMs = 20000;

    // OpenRouter's origin; "openrouter_base_url" replaces it only with a loopback address.
    OpenRouterUsageService(Keychain& keychain, platform::Defaults& defaults, int timeoutMs = kTimeoutMs,
        QObject* parent = nullptr);
    ~OpenRouterUsageService() override;
    // Made on first use, never at launch.
    static OpenRouterUsageService& shared();

    // The last key information received.
    const std::optional<OpenRouterKeyInfo>& info() const { return m_info; }
    // The message of the last failed fetch or of a keyring that refused the key.
    const std::optional<QString>& error() const { return m_error; }
    // The last fetch failed because OpenRouter refused the key; the figures belong to a key it no
    // longer takes.
    bool keyRejected() const { return m_keyRejected; }
    // A fetch is under way.
    bool loading() const { return m_loading; }
    // A non-empty key is stored.
    bool hasKey() const { return m_hasKey; }
    // The key is held for this run only: the session has no keyring to save it in.
    bool keyNotSaved() const { return m_keyNotSaved; }

    // Trims the key, stores it (an empty one removes the stored key) and fetches with it at once.
    // When the keyring refuses, error() says so and the key it kept is back.
    void connect(const QString& key);
    // Fetches the key information when a key is stored and no fetch runs.
    void refresh();
    // Forgets the key and the information; a fetch still on its way is dropped. When the keyring
    // keeps the key, error() says so and it is back.
    void disconnect();

signals:
    void changed();

private:
    void request(const QString& key);
    void finish(std::optional<OpenRouterKeyInfo> info, std::optional<QString> error, bool rejected = false);
    // Drops the running fetch (its reply is never published) and every keyring answer on its way.
    void abandonFetch();

    Keychain& m_keychain;
    QUrl m_base;
    int m_timeoutMs;
    std::optional<OpenRouterKeyInfo> m_info;
    std::optional<QString> m_error;
    bool m_loading = false;
    bool m_hasKey = false;
    bool m_keyNotSaved = false;
    bool m_keyRejected = false;
    // The fetch and the keyring answers of the key in use; a connect or disconnect drops them.
    AnswerGate m_gate;
    // The running fetch's request lives as long as this object.
    std::unique_ptr<QObject> m_fetch;
};

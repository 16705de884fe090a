#pragma once

#include <QHash>
#include <QString>
#include <mutex>
#include <optional>

namespace platform {
class SecretStore;
}

// The one place that reads and writes the keys and tokens the user pastes for web services: one
// keyring item per key under the service "com.orvinta.keys", never in the settings or a file.
// Answers are cached per key (misses too), so views may ask on every redraw. Where the session
// has no secret store at all, keys live in memory only for this run and persistent() is false.
// get and set may be called from any thread.
class Keychain {
public:
    enum class SetResult {
        Saved,
        // Kept for this run only: the session has no secret store.
        MemoryOnly,
        // The keyring refused or failed; nothing changed.
        Failed,
    };

    explicit Keychain(platform::SecretStore& store);
    static Keychain& shared();

    std::optional<QString> get(const QString& key);
    // An empty value removes the key.
    SetResult set(const QString& value, const QString& key);
    // Whether keys set now outlive the program.
    bool persistent();

private:
    enum class Backing { Unknown, Keyring, MemoryOnly };

    platform::SecretStore& m_store;
    std::mutex m_mutex;
    // A value, or nullopt for a remembered miss; no entry means not looked up yet.
    QHash<QString, std::optional<QString>> m_cache;
    // Bumped by every set, so a lookup that overlapped it does not overwrite its result.
    QHash<QString, quint64> m_generation;
    Backing m_backing = Backing::Unknown;
};

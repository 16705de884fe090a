#pragma once

#include "platform/SecretStore.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

// The one place that reads and writes the keys and tokens the user pastes for web services: one
// keyring item per key under the service "com.orvinta.keys", never in the settings or a file.
// Answers are cached per key (misses too), so views may ask on every redraw. Reading never
// waits for the keyring: until it answers, a key reads as absent, and keyChanged follows the
// answer. Where the session has no secret store at all, keys live in memory only for this run
// and persistent() is false. get and fetch are for the main thread; set may be called from any.
class Keychain : public QObject {
    Q_OBJECT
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

    using Answer = std::function<void(const std::optional<QString>& value)>;

    // What is known of the key now; the first read of a key asks the keyring and reads as absent
    // until it answers.
    std::optional<QString> get(const QString& key);
    // Calls done on the main thread with the key's value once known: at once when it is, else
    // when the keyring answers, or with nothing when it fails or gives up. Never after context is
    // gone.
    void fetch(const QString& key, QObject* context, Answer done);
    // An empty value removes the key.
    SetResult set(const QString& value, const QString& key);
    // Whether keys set now outlive the program.
    bool persistent();

signals:
    // The keyring answered a read of key (on the main thread); not sent when it failed.
    void keyChanged(const QString& key);

private:
    enum class Backing { Unknown, Keyring, MemoryOnly };

    struct Waiter {
        QPointer<QObject> context;
        bool hasContext = false;
        Answer done;
    };

    void land(const QString& key, quint64 generation, const platform::SecretStore::Lookup& found);

    platform::SecretStore& m_store;
    std::mutex m_mutex;
    // A value, or nullopt for a remembered miss; no entry means not looked up yet.
    QHash<QString, std::optional<QString>> m_cache;
    // Bumped by every set, so a lookup that overlapped it does not overwrite its result.
    QHash<QString, quint64> m_generation;
    Backing m_backing = Backing::Unknown;
    // Reads on their way, each with whoever waits for its answer (main thread only).
    QHash<QString, std::vector<Waiter>> m_reading;
};

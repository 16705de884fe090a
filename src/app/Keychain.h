#pragma once

#include "platform/SecretStore.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

// The one place that reads and writes the keys and tokens the user pastes for web services: one
// keyring item per key under the service "com.orvinta.keys", never in the settings or a file.
// Answers are cached per key (misses too), so views may ask on every redraw. Reading never
// waits for the keyring: until it answers, a key reads as absent, and keyChanged follows the
// answer. Writing never waits either: get answers the new value at once, and when the keyring
// fails it answers the old one again. Where the session has no secret store at all, keys live in
// memory only for this run and persistent() is false. Main thread only.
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
    using SetDone = std::function<void(SetResult result)>;

    // What is known of the key now; the first read of a key asks the keyring and reads as absent
    // until it answers.
    std::optional<QString> get(const QString& key);
    // Calls done on the main thread with the key's value once known: at once when it is, else
    // when the keyring answers, or with nothing when it fails or gives up. Never after context is
    // gone.
    void fetch(const QString& key, QObject* context, Answer done);
    // Writes the key (an empty value removes it); get reads the new value at once. done, when
    // given, hears how the write ended: at once when nothing need be asked, else once the keyring
    // answered; never after context is gone. When the last write of the key fails, the key reads
    // again as the last one that worked left it, or as it did before them, and keyChanged is sent.
    void set(const QString& value, const QString& key, QObject* context = nullptr, SetDone done = nullptr);
    // Whether keys set now outlive the program. Until the keyring is known to be there or not
    // this answers true and asks it; persistenceChanged follows when that was wrong.
    bool persistent();

signals:
    // The keyring answered a read of key, or a failed write of it was undone; not sent when a
    // read failed.
    void keyChanged(const QString& key);
    void persistenceChanged();

private:
    enum class Backing { Unknown, Keyring, MemoryOnly };

    struct Waiter {
        QPointer<QObject> context;
        bool hasContext = false;
        Answer done;
    };

    // The writes of one key still on their way, and what the keyring held before them.
    struct Writing {
        int pending = 0;
        // What get answered before the first of them; nothing when the key was not looked up.
        std::optional<std::optional<QString>> held;
    };

    void land(const QString& key, quint64 generation, const platform::SecretStore::Lookup& found);
    void written(const QString& key, const std::optional<QString>& entry, platform::SecretStore::Status status);
    void settleBacking(Backing backing);

    platform::SecretStore& m_store;
    // A value, or nullopt for a remembered miss; no entry means not looked up yet.
    QHash<QString, std::optional<QString>> m_cache;
    // Bumped by every set, so a lookup that overlapped it does not overwrite its result.
    QHash<QString, quint64> m_generation;
    Backing m_backing = Backing::Unknown;
    bool m_askedAvailable = false;
    // Reads on their way, each with whoever waits for its answer.
    QHash<QString, std::vector<Waiter>> m_reading;
    QHash<QString, Writing> m_writing;
};

#include "app/Keychain.h"

#include "platform/Platform.h"
#include "platform/SecretStore.h"

#include <QStringDecoder>

namespace {

const QString kService = QStringLiteral("com.orvinta.keys");

using Status = platform::SecretStore::Status;

// Bytes that are not valid UTF-8 are no key.
std::optional<QString> decode(const QByteArray& data)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder(data);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

Keychain::Keychain(platform::SecretStore& store)
    : m_store(store)
{
}

Keychain& Keychain::shared()
{
    static auto* keychain = new Keychain(platform::Platform::get<platform::SecretStore>());
    return *keychain;
}

std::optional<QString> Keychain::get(const QString& key)
{
    if (auto it = m_cache.constFind(key); it != m_cache.constEnd())
        return *it;
    if (m_backing == Backing::MemoryOnly)
        return std::nullopt;
    fetch(key, nullptr, nullptr);
    // A store that never waits has answered already.
    return m_cache.value(key);
}

void Keychain::fetch(const QString& key, QObject* context, Answer done)
{
    std::optional<std::optional<QString>> known;
    const auto it = m_cache.constFind(key);
    if (it != m_cache.constEnd())
        known = *it;
    else if (m_backing == Backing::MemoryOnly)
        known = std::optional<QString>();
    if (known) {
        if (done)
            done(*known);
        return;
    }
    const bool asking = m_reading.contains(key);
    if (done)
        m_reading[key].push_back({ context, context != nullptr, std::move(done) });
    else
        m_reading[key];
    if (asking)
        return;
    m_store.findLater(kService, key, this,
        [this, key, generation = m_generation.value(key)](const platform::SecretStore::Lookup& found) {
            land(key, generation, found);
        });
}

void Keychain::land(const QString& key, quint64 generation, const platform::SecretStore::Lookup& found)
{
    std::optional<QString> result;
    if (found.status == Status::Unavailable) {
        settleBacking(Backing::MemoryOnly);
        result = m_cache.value(key);
    } else if (found.status == Status::Failed) {
        // Not an answer, so not remembered: the next read asks again.
        result = m_cache.value(key);
    } else {
        if (m_backing == Backing::Unknown)
            settleBacking(Backing::Keyring);
        // A set of this key ran meanwhile: its value is the newer truth.
        if (m_generation.value(key) != generation) {
            result = m_cache.value(key);
        } else {
            if (found.status == Status::Ok)
                result = decode(found.data);
            m_cache.insert(key, result);
        }
    }
    const std::vector<Waiter> waiters = m_reading.take(key);
    for (const Waiter& waiter : waiters) {
        if (!waiter.hasContext || waiter.context)
            waiter.done(result);
    }
    // A failure tells nothing new, and announcing it would have readers ask again at once.
    if (found.status != Status::Failed)
        emit keyChanged(key);
}

void Keychain::set(const QString& value, const QString& key, QObject* context, SetDone done)
{
    const std::optional<QString> entry = value.isEmpty() ? std::nullopt : std::optional(value);
    // Lookups on their way must not overwrite this.
    ++m_generation[key];
    if (m_backing == Backing::MemoryOnly) {
        // Writes to the keyring still on their way no longer decide what the key reads as.
        m_writing.remove(key);
        m_cache.insert(key, entry);
        if (done)
            done(SetResult::MemoryOnly);
        return;
    }
    Writing& writing = m_writing[key];
    if (writing.pending++ == 0) {
        const auto it = m_cache.constFind(key);
        writing.held.reset();
        if (it != m_cache.constEnd())
            writing.held = *it;
    }
    m_cache.insert(key, entry);

    auto finish = [this, key, entry, guard = QPointer(context), hasContext = context != nullptr,
                      done = std::move(done)](Status status) {
        written(key, entry, status);
        if (done && (!hasContext || guard)) {
            done(status == Status::Failed ? SetResult::Failed
                    : status == Status::Unavailable ? SetResult::MemoryOnly
                                                    : SetResult::Saved);
        }
    };
    if (entry)
        m_store.storeLater(kService, key, value.toUtf8(), this, std::move(finish));
    else
        m_store.removeLater(kService, key, this, std::move(finish));
}

void Keychain::written(const QString& key, const std::optional<QString>& entry, Status status)
{
    if (status == Status::Ok || status == Status::NotFound)
        settleBacking(Backing::Keyring);
    else if (status == Status::Unavailable)
        settleBacking(Backing::MemoryOnly);
    const auto it = m_writing.find(key);
    if (it == m_writing.end())
        return;
    if (status != Status::Failed)
        it->held = entry;
    if (--it->pending > 0)
        return;
    const std::optional<std::optional<QString>> held = it->held;
    m_writing.erase(it);
    if (status != Status::Failed)
        return;
    // The keyring holds what the last write that worked left there, or what it held before.
    if (held)
        m_cache.insert(key, *held);
    else
        m_cache.remove(key);
    emit keyChanged(key);
}

void Keychain::settleBacking(Backing backing)
{
    const bool wasPersistent = m_backing != Backing::MemoryOnly;
    m_backing = backing;
    if (wasPersistent != (backing != Backing::MemoryOnly))
        emit persistenceChanged();
}

bool Keychain::persistent()
{
    if (m_backing == Backing::Unknown && !m_askedAvailable) {
        m_askedAvailable = true;
        m_store.availableLater(this, [this](bool available) {
            if (m_backing == Backing::Unknown)
                settleBacking(available ? Backing::Keyring : Backing::MemoryOnly);
        });
    }
    return m_backing != Backing::MemoryOnly;
}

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
    {
        std::lock_guard lock(m_mutex);
        if (auto it = m_cache.constFind(key); it != m_cache.constEnd())
            return *it;
        if (m_backing == Backing::MemoryOnly)
            return std::nullopt;
    }
    fetch(key, nullptr, nullptr);
    // A store that never waits has answered already.
    std::lock_guard lock(m_mutex);
    return m_cache.value(key);
}

void Keychain::fetch(const QString& key, QObject* context, Answer done)
{
    quint64 generation;
    std::optional<std::optional<QString>> known;
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_cache.constFind(key);
        if (it != m_cache.constEnd())
            known = *it;
        else if (m_backing == Backing::MemoryOnly)
            known = std::optional<QString>();
        generation = m_generation.value(key);
    }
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
        [this, key, generation](const platform::SecretStore::Lookup& found) { land(key, generation, found); });
}

void Keychain::land(const QString& key, quint64 generation, const platform::SecretStore::Lookup& found)
{
    std::optional<QString> result;
    {
        std::lock_guard lock(m_mutex);
        if (found.status == Status::Unavailable) {
            m_backing = Backing::MemoryOnly;
            result = m_cache.value(key);
        } else if (found.status == Status::Failed) {
            // Not an answer, so not remembered: the next read asks again.
            result = m_cache.value(key);
        } else {
            if (m_backing == Backing::Unknown)
                m_backing = Backing::Keyring;
            // A set of this key ran meanwhile: its value is the newer truth.
            if (m_generation.value(key) != generation) {
                result = m_cache.value(key);
            } else {
                if (found.status == Status::Ok)
                    result = decode(found.data);
                m_cache.insert(key, result);
            }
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

Keychain::SetResult Keychain::set(const QString& value, const QString& key)
{
    const std::optional<QString> entry = value.isEmpty() ? std::nullopt : std::optional(value);
    {
        std::lock_guard lock(m_mutex);
        ++m_generation[key];
        if (m_backing == Backing::MemoryOnly) {
            m_cache.insert(key, entry);
            return SetResult::MemoryOnly;
        }
    }
    const Status status = entry ? m_store.store(kService, key, value.toUtf8()) : m_store.remove(kService, key);

    std::lock_guard lock(m_mutex);
    // Lookups that started while the keyring was being written must not overwrite this.
    ++m_generation[key];
    switch (status) {
    case Status::Ok:
    case Status::NotFound:
        m_backing = Backing::Keyring;
        m_cache.insert(key, entry);
        return SetResult::Saved;
    case Status::Unavailable:
        m_backing = Backing::MemoryOnly;
        m_cache.insert(key, entry);
        return SetResult::MemoryOnly;
    case Status::Failed:
        break;
    }
    return SetResult::Failed;
}

bool Keychain::persistent()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_backing != Backing::Unknown)
            return m_backing == Backing::Keyring;
    }
    const bool available = m_store.available();
    std::lock_guard lock(m_mutex);
    if (m_backing == Backing::Unknown) {
        m_backing = available ? Backing::Keyring : Backing::MemoryOnly;
    }
    return m_backing == Backing::Keyring;
}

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
    quint64 generation;
    {
        std::lock_guard lock(m_mutex);
        if (auto it = m_cache.constFind(key); it != m_cache.constEnd())
            return *it;
        if (m_backing == Backing::MemoryOnly)
            return std::nullopt;
        generation = m_generation.value(key);
    }
    // The lock is never held while the keyring is asked.
    const platform::SecretStore::Lookup found = m_store.find(kService, key);

    std::lock_guard lock(m_mutex);
    std::optional<QString> result;
    switch (found.status) {
    case Status::Ok:
        result = decode(found.data);
        break;
    case Status::NotFound:
        break;
    case Status::Unavailable:
        m_backing = Backing::MemoryOnly;
        return m_cache.value(key);
    case Status::Failed:
        // Not an answer: the next read asks again.
        return std::nullopt;
    }
    if (m_backing == Backing::Unknown)
        m_backing = Backing::Keyring;
    // A set of this key ran meanwhile: its value is the newer truth.
    if (m_generation.value(key) != generation)
        return m_cache.value(key);
    m_cache.insert(key, result);
    return result;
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

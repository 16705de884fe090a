#include "app/HotKeyManager.h"

#include "platform/Defaults.h"
#include "platform/GlobalHotKey.h"
#include "platform/NotificationHub.h"
#include "platform/Platform.h"

#include <limits>

namespace {

const QString kEnabled = QStringLiteral("hotkey_enabled");
const QString kCode = QStringLiteral("hotkey_code");
const QString kMods = QStringLiteral("hotkey_mods");
const QString kLabel = QStringLiteral("hotkey_label");

// A stored number that cannot be a key code or mask counts as missing.
std::optional<quint32> readUInt32(const platform::Defaults& defaults, const QString& key)
{
    const auto v = defaults.intValue(key);
    if (!v || *v < 0 || *v > std::numeric_limits<quint32>::max())
        return std::nullopt;
    return static_cast<quint32>(*v);
}

} // namespace

HotKeyManager::HotKeyManager(platform::Defaults& defaults, platform::GlobalHotKey& hotKey, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_hotKey(hotKey)
{
    connect(&m_hotKey, &platform::GlobalHotKey::pressed, this, &HotKeyManager::pressed, Qt::QueuedConnection);
}

HotKeyManager& HotKeyManager::shared()
{
    static auto* manager
        = new HotKeyManager(platform::Defaults::shared(), platform::Platform::get<platform::GlobalHotKey>());
    return *manager;
}

std::optional<Shortcut> HotKeyManager::shortcut() const
{
    if (m_defaults.boolValue(kEnabled) == false)
        return std::nullopt;
    const auto code = readUInt32(m_defaults, kCode);
    const auto mods = readUInt32(m_defaults, kMods);
    const auto label = m_defaults.stringValue(kLabel);
    if (!code || !mods || !label)
        return Shortcut::defaultShortcut();
    return Shortcut { *code, *mods, Shortcut::shownLabel(*label) };
}

void HotKeyManager::setShortcut(const std::optional<Shortcut>& shortcut)
{
    if (shortcut) {
        m_defaults.setBool(kEnabled, true);
        m_defaults.setInt(kCode, shortcut->keyCode);
        m_defaults.setInt(kMods, shortcut->modifiers);
        m_defaults.setString(kLabel, shortcut->label);
    } else {
        m_defaults.setBool(kEnabled, false);
    }
    registerHotKey();
    platform::NotificationHub::shared().post(changed);
}

void HotKeyManager::turnOff()
{
    setShortcut(std::nullopt);
}

bool HotKeyManager::registerHotKey()
{
    if (m_ref) {
        m_hotKey.unregisterHotKey(*m_ref);
        m_ref.reset();
    }
    const auto current = shortcut();
    if (!current) {
        setFailed(false);
        return true;
    }
    m_ref = m_hotKey.registerHotKey(current->keyCode, current->modifiers);
    setFailed(!m_ref);
    return m_ref.has_value();
}

void HotKeyManager::setFailed(bool failed)
{
    if (m_failed == failed)
        return;
    m_failed = failed;
    emit registrationFailedChanged(failed);
}

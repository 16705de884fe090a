#include "app/ThemeManager.h"

#include "platform/Defaults.h"

namespace {
const QString kKey = QStringLiteral("selected_theme_v2");
}

ThemeManager::ThemeManager(platform::Defaults& defaults, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
{
    reload();
    // The settings page and other windows may write the key directly.
    connect(&m_defaults, &platform::Defaults::changed, this, [this](const QString& key) {
        if (key == kKey)
            reload();
    });
}

ThemeManager& ThemeManager::shared()
{
    static auto* manager = new ThemeManager(platform::Defaults::shared());
    return *manager;
}

void ThemeManager::setCurrentTheme(AppTheme theme)
{
    m_defaults.setString(kKey, AppThemes::toRaw(theme));
    reload();
}

void ThemeManager::reload()
{
    const AppTheme theme = AppThemes::fromRaw(m_defaults.stringValue(kKey, QString())).value_or(AppTheme::Minimal);
    if (theme == m_theme)
        return;
    m_theme = theme;
    emit currentThemeChanged(theme);
}

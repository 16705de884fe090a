#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace platform {
class Defaults;
}

// The settings pages shown inside the panel.
enum class SettingsPage { General, Display, Appearance, Tabs, About };

namespace SettingsPages {

QList<SettingsPage> allCases();
QString toRaw(SettingsPage page);
// Exactly the five raw values, case-sensitive.
std::optional<SettingsPage> fromRaw(const QString& raw);
QString title(SettingsPage page);
// The symbol drawn beside the title in the sidebar.
QString icon(SettingsPage page);
QString subtitle(SettingsPage page);

// The page kept in settings_page; General when it names no page.
SettingsPage stored(const platform::Defaults& defaults);
void store(platform::Defaults& defaults, SettingsPage page);

} // namespace SettingsPages

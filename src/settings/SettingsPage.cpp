#include "settings/SettingsPage.h"

#include "platform/Defaults.h"

namespace SettingsPages {

namespace {

const QString kKey = QStringLiteral("settings_page");

struct Entry {
    SettingsPage page;
    const char* raw;
    const char* title;
    const char* icon;
    const char* subtitle;
};

// No Mac here: the general subtitle speaks of the computer.
constexpr Entry kEntries[] = {
    { SettingsPage::General, "general", "General", "gearshape", "How Orvinta behaves on your computer." },
    { SettingsPage::Display, "display", "Display", "display", "Which display the notch is on, and how big the panel is." },
    { SettingsPage::Appearance, "appearance", "Appearance", "paintpalette", "The panel's theme and what the closed notch shows." },
    { SettingsPage::Tabs, "tabs", "Tabs", "square.grid.2x2", "The tools in the notch's bottom bar, and their order." },
    { SettingsPage::About, "about", "About", "info.circle", "Version and updates." },
};

const Entry& entry(SettingsPage page)
{
    for (const Entry& e : kEntries)
        if (e.page == page)
            return e;
    return kEntries[0];
}

} // namespace

QList<SettingsPage> allCases()
{
    QList<SettingsPage> out;
    for (const Entry& e : kEntries)
        out << e.page;
    return out;
}

QString toRaw(SettingsPage page) { return QString::fromLatin1(entry(page).raw); }

std::optional<SettingsPage> fromRaw(const QString& raw)
{
    for (const Entry& e : kEntries)
        if (raw == QLatin1String(e.raw))
            return e.page;
    return std::nullopt;
}

QString title(SettingsPage page) { return QString::fromUtf8(entry(page).title); }
QString icon(SettingsPage page) { return QString::fromLatin1(entry(page).icon); }
QString subtitle(SettingsPage page) { return QString::fromUtf8(entry(page).subtitle); }

SettingsPage stored(const platform::Defaults& defaults)
{
    return fromRaw(defaults.stringValue(kKey, QStringLiteral("general"))).value_or(SettingsPage::General);
}

void store(platform::Defaults& defaults, SettingsPage page) { defaults.setString(kKey, toRaw(page)); }

} // namespace SettingsPages

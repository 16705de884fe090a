#pragma once

#include <optional>

// The settings pages shown inside the panel.
enum class SettingsPage { General, Display, Appearance, Tabs, About };

// Opens the settings inside the panel and leaves them again. It has no state of its own: the
// shared notch state's settingsOpen is the state.
class SettingsWindowController {
public:
    static SettingsWindowController& shared();

    // Shows the settings in place of the tools and asks the panel to open.
    void show(std::optional<SettingsPage> page = std::nullopt);
    // Back to the tools.
    void back();
};

#pragma once

#include "settings/SettingsPage.h"

#include <optional>

class LiveActivityCenter;

// Opens the settings inside the panel and leaves them again. It has no state of its own: the
// shared notch state's settingsOpen is the state.
class SettingsWindowController {
public:
    static SettingsWindowController& shared();

    // Shows the settings in place of the tools and asks the panel to open. The page shown is the
    // one last chosen; a given page is ignored (no caller passes one).
    void show(std::optional<SettingsPage> page = std::nullopt);
    // Back to the tools; the panel stays open.
    void back();

    // The same on a given notch state (the panel's own, which tests replace).
    static void show(LiveActivityCenter& center);
    static void back(LiveActivityCenter& center);
    // Asks the overlay to close the panel as Escape does ("OrvintaClosePanel").
    static void requestClose();
};

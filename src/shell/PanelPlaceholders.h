#pragma once

#include <QWidget>

class LiveActivityCenter;
namespace platform {
class Defaults;
}

// Opens and leaves the settings pages drawn inside the panel.
namespace PanelSettings {
// Raises the settings-open flag and asks the overlay to open the panel ("OrvintaOpenPanel").
void show(LiveActivityCenter& center);
void back(LiveActivityCenter& center);
} // namespace PanelSettings

// Holds the place of the settings pages in the panel until they exist: a title and a way back
// to the tools.
class SettingsPlaceholderView : public QWidget {
    Q_OBJECT
public:
    explicit SettingsPlaceholderView(LiveActivityCenter& center, QWidget* parent = nullptr);
};

// Holds the place of the first-run page: a welcome and the finishing step, which records that
// onboarding is done and releases the panel pinned open for it.
class OnboardingPlaceholderView : public QWidget {
    Q_OBJECT
public:
    OnboardingPlaceholderView(platform::Defaults& defaults, LiveActivityCenter& center, QWidget* parent = nullptr);
};

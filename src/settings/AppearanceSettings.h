#pragma once

#include "app/AppTheme.h"
#include "settings/SettingsForm.h"

class QCheckBox;
class QComboBox;
class QLabel;
class SegmentedControl;
class ThemeManager;
namespace platform {
class Defaults;
}

// The panel's theme and what the closed notch shows.
class AppearanceSettings : public SettingsForm::Page {
    Q_OBJECT
public:
    AppearanceSettings(ThemeManager& themes, platform::Defaults& defaults, QWidget* parent = nullptr);

    static QString description(AppTheme theme);
    // The pill modes offered, as shown and as stored under live_activity.
    static QStringList modeTitles();
    static QStringList modeValues();

    SegmentedControl* themePicker() const { return m_themes; }
    QLabel* descriptionLabel() const { return m_description; }
    QComboBox* showPicker() const { return m_show; }
    QCheckBox* simulateSwitch() const { return m_simulate; }

private:
    void refreshTheme(AppTheme theme);

    platform::Defaults& m_defaults;
    SegmentedControl* m_themes;
    QLabel* m_description;
    QComboBox* m_show;
    QCheckBox* m_simulate;
};

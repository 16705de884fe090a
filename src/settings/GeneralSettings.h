#pragma once

#include "settings/SettingsForm.h"

#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QSlider;
namespace platform {
class Defaults;
}

// How the notch opens and behaves: open on hover or click, the hover delay, the shortcut,
// hiding in full screen, haptic taps and starting at login. Every control writes at once.
class GeneralSettings : public SettingsForm::Page {
    Q_OBJECT
public:
    explicit GeneralSettings(platform::Defaults& defaults, QWidget* parent = nullptr);

    // "%.2fs" whatever the locale: 0.1 shows as 0.10s.
    static QString delayText(double seconds);

    QComboBox* openPicker() const { return m_open; }
    QSlider* delaySlider() const { return m_delay; }
    QLabel* delayLabel() const { return m_delayText; }
    QCheckBox* fullscreenSwitch() const { return m_fullscreen; }
    QCheckBox* hapticsSwitch() const { return m_haptics; }

    // The slider moves in thousandths of a second.
    static constexpr int kSliderSteps = 1000;

private:
    platform::Defaults& m_defaults;
    QComboBox* m_open;
    QSlider* m_delay;
    QLabel* m_delayText;
    QCheckBox* m_fullscreen;
    QCheckBox* m_haptics;
};

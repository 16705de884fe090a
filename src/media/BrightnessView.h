#pragma once

#include "media/SystemLevelCard.h"

// The display brightness card, or a notice in its place while the built-in display's
// brightness cannot be read. Like the volume card it follows the system once a second while
// shown and writes the user's moves.
class BrightnessView : public SystemLevelCard {
    Q_OBJECT
public:
    static constexpr const char* kNotice = "Brightness control isn't available for this display";

    explicit BrightnessView(QWidget* parent = nullptr);
    explicit BrightnessView(ThemeManager& themes, QWidget* parent = nullptr);

    double brightness() const { return percent(); }
    // A new slider value, as from the user's drag; once on screen, a value away from the
    // system's is written to it.
    void setBrightness(double percent) { setPercent(percent); }
};

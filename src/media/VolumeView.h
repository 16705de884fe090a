#pragma once

#include "media/SystemLevelCard.h"

// The output volume card, or a notice in its place while no sound output can be read. It
// shows the system volume in percent, follows changes made elsewhere once a second while
// shown, and writes the user's moves to the system.
class VolumeView : public SystemLevelCard {
    Q_OBJECT
public:
    static constexpr const char* kNotice = "Volume control isn't available for this output";

    explicit VolumeView(QWidget* parent = nullptr);
    explicit VolumeView(ThemeManager& themes, QWidget* parent = nullptr);

    double volume() const { return percent(); }
    // A new slider value, as from the user's drag; once on screen, a value away from the
    // system's is written to it.
    void setVolume(double percent) { setPercent(percent); }

    // "speaker.slash.fill" below 1 %, "speaker.wave.3.fill" from 1 % up.
    static QString iconFor(double percent);
};

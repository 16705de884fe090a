#pragma once

#include <QDateTime>
#include <QTimer>
#include <QWidget>

class QStackedLayout;
class SliderCard;
class ThemeManager;
class TileStyle;

// The output volume card, or a notice in its place while no sound output can be read. It
// shows the system volume in percent, follows changes made elsewhere once a second while
// shown, and writes the user's moves to the system.
class VolumeView : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kNotice = "Volume control isn't available for this output";

    explicit VolumeView(QWidget* parent = nullptr);
    explicit VolumeView(ThemeManager& themes, QWidget* parent = nullptr);

    double volume() const { return m_volume; }
    bool available() const { return m_available; }
    // A new slider value, as from the user's drag; once on screen, a value away from the
    // system's is written to it.
    void setVolume(double percent);
    // Rechecks whether the output can be read, then brings the slider in line with it unless
    // the user moved it within 1.2 s.
    void sync();

    // "speaker.slash.fill" below 1 %, "speaker.wave.3.fill" from 1 % up.
    static QString iconFor(double percent);
    SliderCard* card() const { return m_card; }
    TileStyle* notice() const { return m_notice; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void setAvailable(bool available);

    QStackedLayout* m_stack;
    SliderCard* m_card;
    TileStyle* m_notice;
    double m_volume;
    bool m_available;
    QDateTime m_lastUserChange;
    QTimer m_poll;
    bool m_onScreen = false;
};

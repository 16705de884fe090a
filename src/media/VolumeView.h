#pragma once

#include <QDateTime>
#include <QTimer>
#include <QWidget>

class SliderCard;
class ThemeManager;

// The output volume card. It shows the system volume in percent, follows changes made
// elsewhere once a second while shown, and writes the user's moves to the system.
class VolumeView : public QWidget {
    Q_OBJECT
public:
    explicit VolumeView(QWidget* parent = nullptr);
    explicit VolumeView(ThemeManager& themes, QWidget* parent = nullptr);

    double volume() const { return m_volume; }
    // A new slider value, as from the user's drag; once on screen, a value away from the
    // system's is written to it.
    void setVolume(double percent);
    // Brings the slider in line with the system, unless the user moved it within 1.2 s.
    void sync();

    // "speaker.slash.fill" below 1 %, "speaker.wave.3.fill" from 1 % up.
    static QString iconFor(double percent);
    SliderCard* card() const { return m_card; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    SliderCard* m_card;
    double m_volume;
    QDateTime m_lastUserChange;
    QTimer m_poll;
    bool m_onScreen = false;
};

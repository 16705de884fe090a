#pragma once

#include <QList>
#include <QWidget>

class AdaptiveSlider;
class QAbstractButton;
class SoundEngine;
class ThemeManager;

// The sounds tool: a grid of room tiles that switch loops on and off, the volume slider and
// the sleep-timer chips.
class SoundscapeView : public QWidget {
    Q_OBJECT
public:
    SoundscapeView(SoundEngine& engine, ThemeManager& themes, QWidget* parent = nullptr);

    // The chosen sleep timer in minutes; 0 is off. Starts at 0 whatever the engine is doing.
    int timerChoice() const { return m_timerChoice; }
    void setTimerChoice(int minutes);

    // The sleep-timer choices, in chip order.
    static const QList<int>& timerChoices();
    // A chip's text: "Off", or its minutes (the time left while it is the running choice) and "m".
    QString chipText(int minutes) const;

    AdaptiveSlider* volumeSlider() const { return m_slider; }
    const QList<QAbstractButton*>& tiles() const { return m_tiles; }
    const QList<QAbstractButton*>& chips() const { return m_chips; }

private:
    void refreshChips();

    SoundEngine& m_engine;
    int m_timerChoice = 0;
    AdaptiveSlider* m_slider;
    QList<QAbstractButton*> m_tiles;
    QList<QAbstractButton*> m_chips;
};

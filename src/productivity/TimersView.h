/*
 * Declares a tab widget with three panes, one per Mode, and a water row, all working on one
 * TimersStore and one platform::Defaults passed in by reference. Building and refreshing are split
 * the same way, with a build and a refresh method for each pane and for the row. The child widgets
 * are kept as raw pointers that start null, and the public handles return those pointers as they
 * stand, so a handle gives something usable only once the code that builds its widget has run.
 */
#pragma once

#include <QList>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <optional>

class AudioSymbolButton;
class CapsuleButton;
class ProgressRing;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QStackedWidget;
class TimersStore;

namespace platform {
class Defaults;
}

// The timers tab: a switch between countdown, stopwatch and pomodoro (kept in timers_mode),
// the chosen pane, and the water row. Only the pane in view redraws on a schedule.
class TimersView : public QWidget {
    Q_OBJECT
public:
    // A scoped enum does not turn into an int by itself, so using a Mode as an index needs a cast.
    // The order here, Timer 0, Stopwatch 1, Pomodoro 2, then becomes part of that mapping.
    enum class Mode { Timer, Stopwatch, Pomodoro };
    // "timer", "stopwatch", "pomodoro"; anything else is none (the pomodoro pane shows).
    static std::optional<Mode> modeFromRaw(const QString& raw);

    // Both references are kept for the life of the widget, so the store and the defaults must
    // outlive it.
    TimersView(TimersStore& store, platform::Defaults& defaults, QWidget* parent = nullptr);

    // Test handles.
    const QList<CapsuleButton*>& modeButtons() const { return m_modeButtons; }
    // Not inline like the handles below: QStackedWidget is only declared above, so a body calling
    // into m_panes would not compile in this header.
    QWidget* currentPane() const;
    QWidget* timerPane() const { return m_timerPane; }
    QWidget* stopwatchPane() const { return m_stopwatchPane; }
    QWidget* pomodoroPane() const { return m_pomodoroPane; }
    ProgressRing* countdownRing() const { return m_countdownRing; }
    ProgressRing* pomodoroRing() const { return m_pomodoroRing; }
    const QList<CapsuleButton*>& quickButtons() const { return m_quick; }
    QLineEdit* minutesField() const { return m_minutes; }
    AudioSymbolButton* countdownStart() const { return m_countdownStart; }
    AudioSymbolButton* countdownReset() const { return m_countdownReset; }
    QLabel* stopwatchTime() const { return m_stopwatchTime; }
    AudioSymbolButton* stopwatchStart() const { return m_stopwatchStart; }
    AudioSymbolButton* lapButton() const { return m_lap; }
    AudioSymbolButton* stopwatchReset() const { return m_stopwatchReset; }
    // The lap rows shown, newest first: name on the left, split on the right.
    const QList<QLabel*>& lapNames() const { return m_lapNames; }
    // Both lap lists come back as references to the members, so a caller holding one sees later
    // changes; copy the list to compare it before and after.
    const QList<QLabel*>& lapSplits() const { return m_lapSplits; }
    QWidget* lapList() const { return m_lapList; }
    QLabel* phaseLabel() const { return m_phase; }
    QLabel* headline() const { return m_headline; }
    QWidget* dots() const { return m_dots; }
    QLabel* todayLabel() const { return m_today; }
    AudioSymbolButton* pomodoroStart() const { return m_pomodoroStart; }
    AudioSymbolButton* skipButton() const { return m_skip; }
    AudioSymbolButton* pomodoroReset() const { return m_pomodoroReset; }
    QComboBox* presetPicker() const { return m_preset; }
    QComboBox* soundPicker() const { return m_sound; }
    QLabel* glassesLabel() const { return m_glasses; }
    AudioSymbolButton* lessButton() const { return m_less; }
    AudioSymbolButton* moreButton() const { return m_more; }
    QCheckBox* waterSwitch() const { return m_water; }

protected:
    // Qt also sends this pair as spontaneous events when the window system minimises or restores
    // the window, so they can come without a tab change.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* buildTimerPane();
    QWidget* buildStopwatchPane();
    QWidget* buildPomodoroPane();
    QWidget* buildWaterRow();
    void applyMode();
    void submitMinutes();
    void refresh();
    void refreshTimer();
    void refreshStopwatch();
    void refreshPomodoro();
    void refreshWater();
    void scheduleFrames();

    TimersStore& m_store;
    platform::Defaults& m_defaults;
    // Held by value, so it is destroyed, and its timeouts end, before the QWidget base deletes the
    // child widgets.
    QTimer m_frames;
    QList<CapsuleButton*> m_modeButtons;
    QStackedWidget* m_panes = nullptr;
    QWidget* m_timerPane = nullptr;
    QWidget* m_stopwatchPane = nullptr;
    QWidget* m_pomodoroPane = nullptr;
    ProgressRing* m_countdownRing = nullptr;
    QList<CapsuleButton*> m_quick;
    QLineEdit* m_minutes = nullptr;
    AudioSymbolButton* m_countdownStart = nullptr;
    AudioSymbolButton* m_countdownReset = nullptr;
    QLabel* m_stopwatchTime = nullptr;
    AudioSymbolButton* m_stopwatchStart = nullptr;
    AudioSymbolButton* m_lap = nullptr;
    AudioSymbolButton* m_stopwatchReset = nullptr;
    QWidget* m_lapList = nullptr;
    // These lists hold plain pointers: clearing one drops the entries but deletes no widget.
    QList<QWidget*> m_lapRows;
    QList<QLabel*> m_lapNames;
    QList<QLabel*> m_lapSplits;
    ProgressRing* m_pomodoroRing = nullptr;
    QLabel* m_phaseIcon = nullptr;
    QLabel* m_phase = nullptr;
    QLabel* m_headline = nullptr;
    QWidget* m_dots = nullptr;
    QLabel* m_today = nullptr;
    AudioSymbolButton* m_pomodoroStart = nullptr;
    AudioSymbolButton* m_skip = nullptr;
    AudioSymbolButton* m_pomodoroReset = nullptr;
    QComboBox* m_preset = nullptr;
    QComboBox* m_sound = nullptr;
    QLabel* m_glasses = nullptr;
    AudioSymbolButton* m_less = nullptr;
    AudioSymbolButton* m_more = nullptr;
    QCheckBox* m_water = nullptr;
};

#pragma once

#include "app/Tool.h"
#include "calendar/AgendaEvent.h"
#include "platform/Workspace.h"

#include <QList>
#include <QString>
#include <QWidget>

class AudioView;
class BrightnessView;
class CalendarAccess;
class LauncherButton;
class QLabel;
class QPushButton;
class QTimer;
class QVBoxLayout;
class RemindersAccess;
class SectionHeader;
class ThemeManager;
class VolumeView;
namespace platform {
class Defaults;
}

// The Home tab's tool: "home_tool", "Home".
namespace HomeTool {
AnyTool make();
}

// The panel's default page: greeting and date, the now-playing card beside what is left of
// today and the first open reminders, five application launchers, and the volume and
// brightness cards.
class HomeView : public QWidget {
    Q_OBJECT
public:
    struct Launcher {
        QString name;
        QString symbol;
        platform::Workspace::Role role;
        // What the role's application is, for the line that says it is missing.
        QString kind;
    };
    static const QList<Launcher>& launchers();
    static constexpr int kRowsPerSection = 3;
    // How long the line under the launchers says why one did not open.
    static constexpr int kLaunchProblemMs = 6000;

    HomeView(CalendarAccess& calendar, RemindersAccess& reminders, ThemeManager& themes, platform::Defaults& defaults,
        QWidget* parent = nullptr);

    // Re-reads both access states, the reminders and today's events.
    void reload();
    // Opens the application that fills the launcher's role; says so below the launchers when
    // none is installed or it cannot start.
    void launch(const Launcher& launcher);

    const QList<AgendaEvent>& today() const { return m_today; }
    QLabel* greeting() const { return m_greeting; }
    QLabel* dateLine() const { return m_date; }
    SectionHeader* todayHeader() const { return m_todayHeader; }
    SectionHeader* remindersHeader() const { return m_remindersHeader; }
    QWidget* todayContent() const { return m_todayBox; }
    QWidget* remindersContent() const { return m_remindersBox; }
    const QList<LauncherButton*>& launcherButtons() const { return m_launchers; }
    QLabel* launchProblem() const { return m_launchProblem; }
    AudioView* audioView() const { return m_audio; }
    VolumeView* volumeView() const { return m_volume; }
    BrightnessView* brightnessView() const { return m_brightness; }

protected:
    void showEvent(QShowEvent*) override;

private:
    void refreshGreeting();
    void rebuildToday();
    void rebuildReminders();
    void applyTheme();
    void showLaunchProblem(const QString& problem);

    CalendarAccess& m_calendar;
    RemindersAccess& m_reminders;
    ThemeManager& m_themes;
    platform::Defaults& m_defaults;
    QList<AgendaEvent> m_today;
    quint64 m_readGeneration = 0;
    bool m_appeared = false;

    QLabel* m_greeting;
    QLabel* m_date;
    AudioView* m_audio;
    SectionHeader* m_todayHeader;
    SectionHeader* m_remindersHeader;
    QWidget* m_todayBox;
    QVBoxLayout* m_todayLayout;
    QWidget* m_remindersBox;
    QVBoxLayout* m_remindersLayout;
    QList<LauncherButton*> m_launchers;
    QLabel* m_launchProblem;
    QTimer* m_launchProblemTimer;
    VolumeView* m_volume;
    BrightnessView* m_brightness;
};

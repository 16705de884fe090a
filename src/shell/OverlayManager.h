#pragma once

#include "platform/Screens.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QRegion>
#include <QSizeF>
#include <QTimer>
#include <QWidget>
#include <optional>

class LiveActivityCenter;
class ThemeManager;

namespace platform {
class Defaults;
}

// The two overlay windows at the top centre of the screen (the panel and the closed-notch pill)
// and the rules that open and close the panel: hover, click, file drag, shortcut, the open and
// close notifications, Escape and the full-screen refusal.
class OverlayManager : public QObject {
    Q_OBJECT
public:
    // Builds everything over the process's shared settings, notch state and theme.
    OverlayManager();
    OverlayManager(platform::Defaults& defaults, LiveActivityCenter& center, ThemeManager& theme,
        QObject* parent = nullptr);
    ~OverlayManager() override;

    QWidget* window() const { return m_window; }
    QWidget* pillWindow() const { return m_pillWindow; }
    bool dismissedByKey() const { return m_dismissedByKey; }

    // Whether the panel is meant to be open.
    bool isOverlayVisible() const { return m_overlayVisible; }
    // Opened by the shortcut, the open notification or the first-run step: stays open until the
    // pointer has once been over the panel.
    bool isForcedOpen() const { return m_forcedOpen; }
    // Opens a closed panel until the pointer has once been over it; an open one is left as it is.
    void openUntilVisited();

    std::optional<platform::ScreenInfo> targetScreen() const;
    void refreshScale();
    void displayChanged();
    void defaultsChanged();

    void handleMouseMoved(bool dragging);
    void handleClick();
    void showOverlay(bool show);
    void toggleFromShortcut();
    void takeKeyboardFocus();
    void updatePrewarm(bool near);
    void holdWarm(double seconds);
    void updatePassthrough(const QPointF& mouse, const QRectF& screenFrame);
    bool fullscreenAppActive(const platform::ScreenInfo& screen);
    double openDelay() const;
    bool hideInFullscreen() const;

signals:
    // Once, after the pill's first frame (or a second after start when there is none).
    void launchSettled();

protected:
    // The in-application monitors: a click on the panel takes the keyboard, Escape closes.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // For a window of the program coming up while the panel is open: the window goes below the
    // panel where the screen has room, else the panel closes. Whether the panel is on its way out.
    bool makeRoomFor(QWidget* window);
    // At once, unless a menu of the panel has the keyboard: then as the last menu closes.
    void giveKeyboardToPanel();
    void setupWindow();
    void setupPill();
    // The rest of the launch, once the pill's first frame is out: start-up shows the pill sooner.
    void settleLaunch();
    // The panel's root view with the selected tab's tools: built the first time the pointer nears
    // the notch or the panel opens. Until then the closed panel costs no widgets, fonts or icons
    // (some 5 MB resident).
    void buildPanelContent();
    // The window list, the screens or the settings changed: the full-screen answer is worked out
    // afresh shortly.
    void fullscreenMayHaveChanged();
    void updateFullscreenActive();
    void applyInputRegion();
    void applyPanelDrawnRegion();
    void schedulePillShape();
    void shapePill();
    // A y-up rectangle in the coordinates of a window whose y-up frame is windowFrame.
    static QRect inWindow(const QRectF& rect, const QRectF& windowFrame);
    QRegion panelOutline(const QSizeF& panel, double windowWidth) const;

    platform::Defaults& m_defaults;
    LiveActivityCenter& m_center;
    ThemeManager& m_themeManager;

    bool m_overlayVisible = false;
    bool m_forcedOpen = false;
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_pillWindow;
    QPointer<QWidget> m_pillContent;
    QPointer<QWidget> m_panelContent;
    bool m_launchSettled = false;
    QTimer m_pendingShow;
    QTimer m_pendingHide;
    QTimer m_openWatch;
    QTimer m_fullscreenWatch;
    QTimer m_prewarmOff;
    bool m_dismissedByKey = false;
    // The panel asked for the keyboard while a menu of it had it.
    bool m_keyboardAfterPopup = false;
    QString m_lastDisplayChoice;
    std::pair<QDateTime, bool> m_fullscreenCache;

    // Window-system state kept so unchanged regions are not sent again.
    bool m_ignoresMouse = true;
    std::optional<QRegion> m_inputRegion;
    QTimer m_closeSettle;
    QTimer m_resizeSettle;
    // The panel size drawn before a resize began.
    QSizeF m_settledPanelSize;
    QTimer m_pillShape;
    bool m_grabbingPill = false;
};

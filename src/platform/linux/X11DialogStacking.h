#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>
#include <xcb/xcb.h>

namespace platform {
class OverlayWindows;
}

namespace platform::x11 {

// The window manager stacks a dialog among the windows it manages, all of which lie below our
// override-redirect panel; so the panel is put below its dialogs instead, until they close, and
// the overlay's other windows (the pill) below the panel, which covers them while open.
class DialogStacking {
public:
    // dialogs: the dialogs the panel presented, as windows keeps them.
    DialogStacking(const OverlayWindows& windows, const QList<QPointer<QWidget>>& dialogs);

    // The panel, which dialogs belong to; and the overlay's windows that take no keyboard.
    void setPanel(QWidget* panel) { m_panel = panel; }
    QWidget* panel() const { return m_panel; }
    void addCompanion(QWidget* window);

    // Shows window (or keeps it shown) on top: the panel right below its dialogs while one is up.
    void showOnTop(QWidget* window);
    // Makes dialog a window of the panel's, stacked above it until it closes. known: it was
    // presented before.
    void present(QWidget* dialog, bool known);
    // Reads an event of the server: a dialog shows once the window manager has framed and stacked it.
    void handle(const xcb_generic_event_t* event);

private:
    void placeBelowDialogs();
    // The overlay's other windows, put below a dialog with the panel, come back above the
    // desktop's windows once the panel is gone or its dialogs are.
    void raiseCompanions();
    void watchPanelHiding();
    // Once the last dialog has gone, the panel comes back to the top; a click on it takes the
    // keyboard as before.
    void dialogClosed();

    const OverlayWindows& m_windows;
    const QList<QPointer<QWidget>>& m_dialogs;
    QPointer<QWidget> m_panel;
    QList<QPointer<QWidget>> m_companions;
    bool m_companionsLowered = false;
    bool m_watchingPanel = false;
};

} // namespace platform::x11

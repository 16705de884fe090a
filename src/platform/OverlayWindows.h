#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRegion>
#include <functional>
#include <memory>
#include <utility>

class QWidget;

namespace platform {

// What the overlay needs of the window system for its borderless windows at the top of the
// screen: above ordinary windows on every workspace, no taskbar entry, no focus until asked,
// clicks passing through where nothing is drawn.
class OverlayWindows {
public:
    virtual ~OverlayWindows() = default;

    // Sets up a top-level widget before it is first shown. focusable: may take the keyboard.
    virtual void prepare(QWidget* window, bool focusable) = 0;
    // Shows the window (or keeps it shown) above other windows, without taking the keyboard.
    virtual void showOnTop(QWidget* window) = 0;
    // Where the window takes pointer events (window coordinates); elsewhere clicks reach what
    // lies below. An empty region lets every click through.
    virtual void setInputRegion(QWidget* window, const QRegion& region) = 0;
    // Limits what the window shows to region. Without a compositor translucent pixels come out
    // black, so the window is cut to what it draws; with one the whole window stays.
    virtual void setDrawnRegion(QWidget* window, const QRegion& region) = 0;
    // Gives the window the keyboard, remembering who had it.
    virtual void takeKeyboardFocus(QWidget* window) = 0;
    // Hands the keyboard back to whoever had it before takeKeyboardFocus, if we still have it.
    virtual void giveBackKeyboardFocus(QWidget* window) = 0;
    // Sets up a free-standing floating window (a reader hung under the top of the screen): framed
    // by nobody, above other windows on every workspace, with no taskbar or pager entry, never
    // taking the keyboard, even when clicked.
    virtual void prepareFloating(QWidget* window);
    // Shows a floating window (or keeps it shown) above the others without activating the program.
    virtual void showFloatingOnTop(QWidget* window);
    // A compositor blends translucent pixels with what lies below.
    virtual bool translucent() const = 0;
    // Called when a compositor starts or stops, once translucent() has been asked.
    std::function<void()> onTranslucentChanged;
    // The program has the keyboard.
    virtual bool isActive() const = 0;
    // The window itself has the keyboard, whatever the toolkit last heard.
    virtual bool hasKeyboardFocus(QWidget* window) const;

    // Shows a top-level dialog the panel opened (one without a parent widget) as a window of its
    // own above the panel: transient for it, above it until it closes, and activated. The panel
    // stays open while it is up.
    virtual void presentDialog(QWidget* dialog);
    // A dialog of the panel that another program shows (the desktop's file chooser), up for as
    // long as owner lives; cancel takes it away.
    void addOutsideDialog(QObject* owner, std::function<void()> cancel);
    // A dialog shown with presentDialog is on screen.
    bool dialogShown() const;
    // The panel has closed: its dialogs, ours and other programs', close as their Cancel would,
    // rather than float above every program with no panel under them.
    void closeDialogs();
    // Shows a window of the program that is not the panel's (the welcome tour, the About box, an
    // update alert) as an ordinary window, in front and activated. It neither holds the panel
    // open, nor stays above other programs' windows, nor keeps the panel from answering. It never
    // comes up under the open panel with the keyboard (clearOfPanel); after a panel that gave way
    // to it has let go of the keyboard.
    void presentWindow(QWidget* window);
    // Makes room for a window of the program about to come up while the panel is open: moves it
    // below the panel where the screen has room for it there, else closes the panel. True while
    // the panel is on its way out.
    std::function<bool(QWidget* window)> clearOfPanel;
    // The window dialogs belong to: the overlay's focusable window, once prepared.
    virtual QWidget* dialogOwner() const { return nullptr; }

    static std::shared_ptr<OverlayWindows> createDefault();

protected:
    // The first of the panel's dialogs is coming up; the last of them is going, unless with the
    // panel.
    virtual void dialogsOpening() { }
    virtual void dialogsGone() { }

    // The dialogs shown with presentDialog that still exist.
    QList<QPointer<QWidget>> m_dialogs;

private:
    void dialogUp(QObject* dialog);
    void dialogDown(QObject* dialog);

    // The panel's dialogs up now, ours and other programs'.
    QList<QObject*> m_up;
    QList<std::pair<QPointer<QObject>, std::function<void()>>> m_outside;
    bool m_closedWithPanel = false;
    // What the dialogs tell us reaches us while we live.
    QObject m_listener;
};

} // namespace platform

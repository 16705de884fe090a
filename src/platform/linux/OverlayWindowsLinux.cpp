#include "platform/OverlayWindows.h"

#include "platform/linux/X11CompositorWatch.h"
#include "platform/linux/X11Connection.h"
#include "platform/linux/X11DialogStacking.h"
#include "platform/linux/X11FloatingWindows.h"
#include "platform/linux/X11InputShape.h"
#include "platform/linux/X11KeyboardHandOff.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>

namespace platform {

namespace {

// Override-redirect windows: the window manager neither frames, lists nor moves them, so they
// are on every workspace, have no taskbar entry and never take focus by being shown. We stack
// them ourselves and hand the keyboard to them explicitly.
// Floating windows are managed instead, and ask the window manager for their state.
// Each concern keeps to its own part; this one reads the server's events for them all.
class X11OverlayWindows : public OverlayWindows, public QAbstractNativeEventFilter {
public:
    ~X11OverlayWindows() override
    {
        if (m_listening && QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }

    void prepare(QWidget* w, bool focusable) override
    {
        Qt::WindowFlags flags = Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
            | Qt::X11BypassWindowManagerHint | Qt::NoDropShadowWindowHint;
        if (!focusable)
            flags |= Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput;
        w->setWindowFlags(flags);
        w->setAttribute(Qt::WA_TranslucentBackground);
        w->setAttribute(Qt::WA_ShowWithoutActivating);
        w->setAttribute(Qt::WA_X11DoNotAcceptFocus, !focusable);
        w->setAttribute(Qt::WA_X11NetWmWindowTypeNotification);
        if (focusable)
            m_stacking.setPanel(w);
        else
            m_stacking.addCompanion(w);
    }

    void showOnTop(QWidget* w) override { m_stacking.showOnTop(w); }

    void setInputRegion(QWidget* w, const QRegion& region) override { x11::setInputShape(w, region); }

    void setDrawnRegion(QWidget* w, const QRegion& region) override
    {
        // Under a compositor the whole window stays. Without one an empty mask would mean "no
        // mask", so a single pixel outside the window hides it instead.
        const QRegion cut = translucent() ? QRegion() : region.isEmpty() ? QRegion(-1, -1, 1, 1) : region;
        const QRegion before = w->mask();
        if (before == cut)
            return;
        w->setMask(cut);
        // Qt paints within the mask only: what the window now shows beyond the old one was never
        // painted (the panel grew to a larger size while cut to the smaller).
        const QRegion whole(w->rect());
        const QRegion revealed = (cut.isEmpty() ? whole : cut) - (before.isEmpty() ? whole : before);
        if (!revealed.isEmpty())
            w->update(revealed);
        // Qt leaves the request in its buffer until it next hears from the server, which at rest
        // may be a long while.
        if (xcb_connection_t* c = x11::connection())
            xcb_flush(c);
    }

    void takeKeyboardFocus(QWidget* w) override { m_keyboard.take(w); }

    void giveBackKeyboardFocus(QWidget* w) override { m_keyboard.giveBack(w); }

    bool isActive() const override { return QGuiApplication::applicationState() == Qt::ApplicationActive; }

    bool hasKeyboardFocus(QWidget* w) const override
    {
        return x11::connection() ? x11::KeyboardHandOff::has(w) : isActive();
    }

    void presentDialog(QWidget* dialog) override
    {
        m_stacking.present(dialog, m_dialogs.contains(dialog));
        listen();
        OverlayWindows::presentDialog(dialog);
    }

    QWidget* dialogOwner() const override { return m_stacking.panel(); }

    void dialogsOpening() override { m_keyboard.dialogsOpening(m_stacking.panel()); }

    void dialogsGone() override { m_keyboard.dialogsGone(m_stacking.panel()); }

    void prepareFloating(QWidget* w) override
    {
        OverlayWindows::prepareFloating(w);
        w->setAttribute(Qt::WA_X11NetWmWindowTypeUtility);
        if (!x11::connection())
            return;
        m_floating.prepare(w);
        listen();
    }

    bool translucent() const override { return m_compositor.present(); }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if (m_compositor.changedBy(event)) {
            if (onTranslucentChanged)
                onTranslucentChanged();
            return false;
        }
        m_stacking.handle(event);
        m_floating.handle(event);
        return false;
    }

private:
    void listen()
    {
        if (m_listening)
            return;
        QCoreApplication::instance()->installNativeEventFilter(this);
        m_listening = true;
    }

    x11::DialogStacking m_stacking { *this, m_dialogs };
    x11::KeyboardHandOff m_keyboard;
    x11::FloatingWindows m_floating;
    // Asked from const translucent(); what it keeps is a cache of the server's state.
    mutable x11::CompositorWatch m_compositor { [this] { listen(); } };
    bool m_listening = false;
};

} // namespace

std::shared_ptr<OverlayWindows> OverlayWindows::createDefault()
{
    return std::make_shared<X11OverlayWindows>();
}

} // namespace platform

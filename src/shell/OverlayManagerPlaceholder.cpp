/*
 * Shows a black pill window and turns the global hot key and the open and close notifications into
 * calls of toggleFromShortcut. That method flips the open state and hands it to the shared
 * LiveActivityCenter through showOverlay. The notification handlers test isOverlayVisible first,
 * so a repeated open or close request changes nothing.
 */
#include "shell/OverlayManagerPlaceholder.h"

#include "app/HotKeyManager.h"
#include "panel/LiveActivityCenter.h"
#include "platform/NotificationHub.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWidget>

namespace {

// The closed notch's pill window: the simulated notch's 146 × 24 plus 312 × 8 around it.
constexpr QSize kPillSize { 458, 32 };

class PlaceholderPill : public QWidget {
public:
    PlaceholderPill()
        : QWidget(nullptr,
              Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool | Qt::WindowDoesNotAcceptFocus
                  | Qt::WindowTransparentForInput)
    {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setFixedSize(kPillSize);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), Qt::black);
    }
};

} // namespace

OverlayManagerPlaceholder::OverlayManagerPlaceholder()
{
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        m_pill = new PlaceholderPill;
        const QRect frame = screen->geometry();
        // On a 1920-wide screen starting at 0, QRect's centre is 959, so the pill starts at 959 -
        // 229 = 730.
        m_pill->move(frame.center().x() - kPillSize.width() / 2, frame.top());
        m_pill->show();
    }
    auto& hotKeys = HotKeyManager::shared();
    // The shared manager can keep this callback after the object is destroyed; the QPointer is
    // then null and a press does nothing.
    hotKeys.onPress = [self = QPointer(this)] {
        if (self)
            self->toggleFromShortcut();
    };
    hotKeys.registerHotKey();
    auto& hub = platform::NotificationHub::shared();
    hub.observe(QStringLiteral("OrvintaOpenPanel"), this, [this] {
        if (!isOverlayVisible)
            toggleFromShortcut();
    });
    hub.observe(QStringLiteral("OrvintaClosePanel"), this, [this] {
        if (isOverlayVisible)
            toggleFromShortcut();
    });
}

OverlayManagerPlaceholder::~OverlayManagerPlaceholder()
{
    // The pill has no parent to delete it. Without a primary screen the pointer is null and this
    // does nothing.
    delete m_pill;
}

void OverlayManagerPlaceholder::showOverlay(bool show)
{
    LiveActivityCenter::shared().setPanelOpen(show);
}

void OverlayManagerPlaceholder::toggleFromShortcut()
{
    if (!isOverlayVisible) {
        // The flags change before showOverlay, so code reacting to the panel state reads the new
        // values.
        forcedOpen = true;
        isOverlayVisible = true;
        showOverlay(true);
        return;
    }
    forcedOpen = false;
    LiveActivityCenter::shared().setPinned(false);
    isOverlayVisible = false;
    showOverlay(false);
}

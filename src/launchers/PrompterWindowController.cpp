/*
 * Manages the one floating reader window: makes it on the first show, places it below the top edge
 * of a screen and keeps it through hide for the next show. Its height is a saved setting, read on
 * show and written on a resize. Both paths set the frame through setFrame, and a completed show or
 * hide ends by posting the notification that the tab listens to.
 */
#include "launchers/PrompterWindowController.h"

#include "launchers/PrompterFloatingView.h"
#include "launchers/PrompterSettings.h"
#include "launchers/PrompterStore.h"
#include "platform/Defaults.h"
#include "platform/NotificationHub.h"
#include "platform/OverlayWindows.h"
#include "platform/Platform.h"

#include <algorithm>

PrompterWindowController::PrompterWindowController(platform::Defaults& defaults, PrompterStore& store, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_store(store)
{
}

PrompterWindowController::~PrompterWindowController()
{
    delete m_panel;
}

PrompterWindowController& PrompterWindowController::shared()
{
    static auto* controller = new PrompterWindowController(platform::Defaults::shared(), PrompterStore::shared());
    return *controller;
}

QWidget* PrompterWindowController::panel() const
{
    return m_panel;
}

bool PrompterWindowController::isShown() const
{
    return m_panel && m_panel->isVisible();
}

// Screen y grows upwards here, so the top edge is y plus height. With a frame 900 high and a
// visible area 875 high, both from y 0, and no top inset, the gap is 25 and a height of 190 puts
// the bottom edge at 685. The gap is at least 24, and a new height moves only the bottom edge.
QRectF PrompterWindowController::place(const platform::ScreenInfo& screen, const QRectF& visible, double height)
{
    const double top = screen.frame.y() + screen.frame.height();
    const double band = top - (visible.y() + visible.height());
    const double inset = std::max(24.0, std::max(band, screen.topInset));
    return QRectF(screen.frame.center().x() - 220, top - inset - height, 440, height);
}

double PrompterWindowController::savedHeight() const
{
    return m_defaults.doubleValue(PrompterSettings::kFloatHeight, PrompterSettings::kDefaultFloatHeight);
}

std::optional<platform::ScreenInfo> PrompterWindowController::targetScreen() const
{
    auto& screens = platform::Platform::get<platform::Screens>();
    const auto list = screens.screens();
    // The first screen with a top inset wins over the main one.
    for (const auto& s : list)
        if (s.topInset > 0)
            return s;
    const auto main = screens.mainScreen();
    if (!main || *main >= list.size())
        return std::nullopt;
    return list[*main];
}

void PrompterWindowController::setFrame(const platform::ScreenInfo& screen, double height)
{
    m_screenName = screen.name;
    auto& screens = platform::Platform::get<platform::Screens>();
    m_panel->setGeometry(screens.toWindowSystem(place(screen, screens.visibleFrame(screen), height)));
}

void PrompterWindowController::show()
{
    const auto screen = targetScreen();
    if (!screen)
        return;
    if (!m_panel) {
        QPointer<PrompterWindowController> self(this);
        m_panel = new PrompterFloatingView(m_defaults, m_store,
            [self](double h) {
                if (self)
                    self->resizeTo(h);
            },
            [self] {
                if (self)
                    self->hide();
            });
        platform::Platform::get<platform::OverlayWindows>().prepareFloating(m_panel);
    }
    setFrame(*screen, savedHeight());
    platform::Platform::get<platform::OverlayWindows>().showFloatingOnTop(m_panel);
    // Posted last, because the tab reads isShown() when it arrives.
    platform::NotificationHub::shared().post(PrompterSettings::kWindowChanged);
}

void PrompterWindowController::hide()
{
    if (m_panel)
        m_panel->hide();
    platform::NotificationHub::shared().post(PrompterSettings::kWindowChanged);
}

void PrompterWindowController::resizeTo(double requested)
{
    if (!m_panel)
        return;
    auto& screens = platform::Platform::get<platform::Screens>();
    const auto list = screens.screens();
    std::optional<platform::ScreenInfo> screen;
    // Stays on the screen the window was last placed on, found by name; if that is gone, the main
    // screen is used.
    for (const auto& s : list)
        if (s.name == m_screenName)
            screen = s;
    if (!screen) {
        const auto main = screens.mainScreen();
        if (!main || *main >= list.size())
            return;
        screen = list[*main];
    }
    // Limited before it is saved, so a request for 500 is both stored and shown as 420.
    const double h = std::clamp(requested, 110.0, 420.0);
    m_defaults.setDouble(PrompterSettings::kFloatHeight, h);
    setFrame(*screen, h);
}

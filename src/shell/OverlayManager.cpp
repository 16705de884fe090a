#include "shell/OverlayManager.h"

#include "app/Haptics.h"
#include "app/NotchGeometry.h"
#include "app/OverlayRules.h"
#include "app/PanelScale.h"
#include "app/PanelScaleLogic.h"
#include "app/ThemeManager.h"
#include "panel/LiveActivityCenter.h"
#include "panel/PanelSurface.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/DistantPast.h"
#include "platform/NotificationHub.h"
#include "platform/OverlayWindows.h"
#include "platform/Platform.h"
#include "platform/PointerMonitor.h"
#include "platform/ProcessMemory.h"
#include "platform/WindowList.h"
#include "shell/ContentViewLogic.h"
#include "shell/NotchPillView.h"
#include "shell/OverlayContentFactory.h"

#include <QApplication>
#include <QBitmap>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QTransform>
#include <QKeyEvent>
#include <QWindow>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

using platform::Platform;
using NotchGeometry::maxY;

namespace {

const QString kOpenPanel = QStringLiteral("OrvintaOpenPanel");
const QString kClosePanel = QStringLiteral("OrvintaClosePanel");
// How long the panel's closing animation may draw outside the notch.
constexpr int kCloseAnimationMs = 600;
// The pill's window shape follows what it draws at most this often.
constexpr int kPillShapeMs = 100;
// The launch goes on once the pill has painted, or after this long at the latest.
constexpr int kSettleFallbackMs = 1000;
// A window going full screen is a burst of changes (its state, its size, the stacking): the
// full-screen answer is worked out once, this long after the first of them.
constexpr int kFullscreenSettleMs = 100;

platform::Screens& screens() { return Platform::get<platform::Screens>(); }
platform::PointerMonitor& pointer() { return Platform::get<platform::PointerMonitor>(); }
platform::OverlayWindows& overlayWindows() { return Platform::get<platform::OverlayWindows>(); }

// The panel window: a plain widget that may take the keyboard once the panel is open.
class PanelWindow : public QWidget {
public:
    PanelWindow() = default;
};

} // namespace

OverlayManager::OverlayManager()
    : OverlayManager(platform::Defaults::shared(), LiveActivityCenter::shared(), ThemeManager::shared())
{
}

OverlayManager::OverlayManager(
    platform::Defaults& defaults, LiveActivityCenter& center, ThemeManager& theme, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_center(center)
    , m_themeManager(theme)
    , m_fullscreenCache(QDateTime(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc()), false)
{
    m_pendingShow.setSingleShot(true);
    connect(&m_pendingShow, &QTimer::timeout, this, [this] {
        m_overlayVisible = true;
        showOverlay(true);
    });
    m_pendingHide.setSingleShot(true);
    connect(&m_pendingHide, &QTimer::timeout, this, [this] {
        m_overlayVisible = false;
        showOverlay(false);
    });
    m_openWatch.setInterval(OverlayRules::kOpenPollMs);
    connect(&m_openWatch, &QTimer::timeout, this, [this] { handleMouseMoved(false); });
    m_fullscreenWatch.setSingleShot(true);
    m_fullscreenWatch.setInterval(kFullscreenSettleMs);
    connect(&m_fullscreenWatch, &QTimer::timeout, this, &OverlayManager::updateFullscreenActive);
    m_prewarmOff.setSingleShot(true);
    connect(&m_prewarmOff, &QTimer::timeout, this, [this] { m_center.setPrewarm(false); });
    m_closeSettle.setSingleShot(true);
    m_closeSettle.setInterval(kCloseAnimationMs);
    connect(&m_closeSettle, &QTimer::timeout, this, [this] {
        applyPanelDrawnRegion();
        // A closed panel draws nothing, so its window leaves the screen until the next open: the
        // window system then keeps no surface for it.
        if (m_window && !m_center.panelOpen()) {
            m_window->hide();
            // What the panel's tools let go of as they were hidden goes back to the system.
            platform::ProcessMemory::releaseFreeMemory();
        }
    });
    m_pillShape.setSingleShot(true);
    m_pillShape.setInterval(kPillShapeMs);
    connect(&m_pillShape, &QTimer::timeout, this, &OverlayManager::shapePill);
    // The closed panel is cut to the notch, whose size is known once the pill is built.
    connect(&m_center, &LiveActivityCenter::notchSizeChanged, this, &OverlayManager::applyPanelDrawnRegion);
    // The open panel grows and shrinks with the settings pages and the panel scale. The root view
    // sets the new size as it hears of the change, so the window follows one turn later; a
    // shrinking panel keeps its old size drawn until its animation has ended.
    m_resizeSettle.setSingleShot(true);
    m_resizeSettle.setInterval(kCloseAnimationMs);
    connect(&m_resizeSettle, &QTimer::timeout, this, &OverlayManager::applyPanelDrawnRegion);
    auto resized = [this] {
        m_resizeSettle.start();
        applyPanelDrawnRegion();
    };
    // The settings page is larger than a tab: on a small screen it is drawn smaller.
    connect(&m_center, &LiveActivityCenter::settingsOpenChanged, this, &OverlayManager::refreshScale);
    connect(&m_center, &LiveActivityCenter::settingsOpenChanged, this, resized, Qt::QueuedConnection);
    connect(&m_center, &LiveActivityCenter::panelScaleChanged, this, resized, Qt::QueuedConnection);
    // Each theme rounds the panel's corners its own way.
    connect(&m_themeManager, &ThemeManager::currentThemeChanged, this, &OverlayManager::applyPanelDrawnRegion);
    // Translucent pixels come out black once a compositor quits, so the windows are cut afresh.
    overlayWindows().onTranslucentChanged = [self = QPointer(this)] {
        if (!self)
            return;
        self->applyPanelDrawnRegion();
        self->schedulePillShape();
    };

    m_lastDisplayChoice = m_defaults.stringValue(QStringLiteral("display_choice"), QStringLiteral("auto"));
    refreshScale();
    setupWindow();
    setupPill();

    platform::PointerMonitor& monitor = pointer();
    connect(&monitor, &platform::PointerMonitor::moved, this, &OverlayManager::handleMouseMoved);
    connect(&monitor, &platform::PointerMonitor::leftPressed, this, &OverlayManager::handleClick);
    // Full-screen windows are learnt of from the window system's announcements (from the end of
    // the launch on), not by asking it on a clock: nothing runs while the desktop is still.
    connect(&screens(), &platform::Screens::changed, this, &OverlayManager::fullscreenMayHaveChanged);
    connect(&m_defaults, &platform::Defaults::changed, this, [this](const QString& key) {
        if (key == QLatin1String("hide_fullscreen") || key == QLatin1String("display_choice"))
            fullscreenMayHaveChanged();
    });
    holdWarm(4);

    auto& hub = platform::NotificationHub::shared();
    hub.observe(kOpenPanel, this, [this] {
        if (!m_overlayVisible) {
            toggleFromShortcut();
            return;
        }
        // Asked for from a window of the program (the welcome tour's "Open Settings"): the open
        // panel comes above that window and takes the keyboard from it, unless a dialog of the
        // panel has it.
        m_pendingHide.stop();
        m_forcedOpen = true;
        if (m_window && !overlayWindows().dialogShown()) {
            overlayWindows().showOnTop(m_window);
            takeKeyboardFocus();
        }
    });
    hub.observe(kClosePanel, this, [this] {
        if (m_overlayVisible) {
            m_dismissedByKey = true;
            toggleFromShortcut();
        }
    });
    // A window of the program (the About box, the welcome tour, an update alert) never comes up
    // under the open panel.
    overlayWindows().clearOfPanel = [self = QPointer(this)](QWidget* window) { return self && self->makeRoomFor(window); };
    qApp->installEventFilter(this);

    connect(&screens(), &platform::Screens::changed, this, &OverlayManager::displayChanged);
    connect(&m_defaults, &platform::Defaults::changed, this, &OverlayManager::defaultsChanged);
    // Should the pill never paint (no screen yet), the launch still goes on.
    QTimer::singleShot(kSettleFallbackMs, this, &OverlayManager::settleLaunch);
}

OverlayManager::~OverlayManager()
{
    qApp->removeEventFilter(this);
    overlayWindows().onTranslucentChanged = nullptr;
    overlayWindows().clearOfPanel = nullptr;
    delete m_pillWindow;
    delete m_window;
}

std::optional<platform::ScreenInfo> OverlayManager::targetScreen() const
{
    const auto list = screens().screens();
    const auto index = NotchGeometry::targetScreen(list, screens().mainScreen(),
        m_defaults.stringValue(QStringLiteral("display_choice"), QStringLiteral("auto")));
    if (!index)
        return std::nullopt;
    return list[*index];
}

QRect OverlayManager::inWindow(const QRectF& rect, const QRectF& windowFrame)
{
    const QRect local = QRectF(rect.x() - windowFrame.x(), maxY(windowFrame) - maxY(rect), rect.width(),
        rect.height()).toAlignedRect();
    return local & QRectF(QPointF(0, 0), windowFrame.size()).toAlignedRect();
}

void OverlayManager::setupWindow()
{
    const auto screen = targetScreen();
    if (!screen)
        return;
    auto* w = new PanelWindow();
    overlayWindows().prepare(w, true);
    // A panel opened by hover never becomes the active window, and its controls' tips show all
    // the same.
    w->setAttribute(Qt::WA_AlwaysShowToolTips);
    w->setGeometry(screens().toWindowSystem(NotchGeometry::panelWindowRect(screen->frame)));
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    m_window = w;
    // The content follows when the pointer first nears the notch; the window is shown when the panel opens.
    applyPanelDrawnRegion();
    applyInputRegion();
}

void OverlayManager::settleLaunch()
{
    if (m_launchSettled)
        return;
    m_launchSettled = true;
    connect(&Platform::get<platform::WindowList>(), &platform::WindowList::changed, this,
        &OverlayManager::fullscreenMayHaveChanged);
    fullscreenMayHaveChanged();
    emit launchSettled();
}

void OverlayManager::buildPanelContent()
{
    if (!m_window || m_panelContent)
        return;
    m_panelContent = OverlayContent::makePanelContent(m_themeManager, m_window);
    m_window->layout()->addWidget(m_panelContent);
    m_panelContent->show();
}

void OverlayManager::setupPill()
{
    const auto screen = targetScreen();
    if (!screen)
        return;
    const NotchGeometry::NotchMeasure notch = NotchGeometry::measureNotch(*screen);
    m_center.setNotchSize(notch.size);
    const QRectF frame = NotchGeometry::pillWindowRect(screen->frame, notch.size);
    auto* w = new QWidget();
    overlayWindows().prepare(w, false);
    w->setGeometry(screens().toWindowSystem(frame));
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    NotchPillView* pill = OverlayContent::makePill(notch.size.width(), notch.size.height(), notch.hasHardwareNotch,
        m_themeManager, w);
    // The window's shape follows what the pill covers; a timer's digits changing inside it leave
    // the shape as it is and cost no second look.
    connect(pill, &NotchPillView::outlineChanged, this, [this] {
        if (!overlayWindows().translucent())
            schedulePillShape();
    });
    layout->addWidget(pill);
    m_pillContent = pill;
    overlayWindows().showOnTop(w);
    delete m_pillWindow;
    m_pillWindow = w;
    schedulePillShape();
    pointer().setDropArea(NotchGeometry::notchRect(screen->frame, notch.size));
}

void OverlayManager::refreshScale()
{
    const auto screen = targetScreen();
    if (!screen)
        return;
    const double chosen = PanelScales::factor(
        PanelScaleLogic::scale(screen->name, m_defaults.stringValue(QStringLiteral("panel_scales"), QString())));
    // The panel never reaches past the screen, on whichever page it shows.
    const double factor = ContentViewLogic::fittedScale(m_center.settingsOpen(), chosen, screen->frame.size());
    if (m_center.panelScale() != factor)
        m_center.setPanelScale(factor);
}

void OverlayManager::displayChanged()
{
    QMetaObject::invokeMethod(this, [this] {
        const auto screen = targetScreen();
        if (!screen)
            return;
        // Fitted to the new screen's size.
        refreshScale();
        if (m_window) {
            m_window->setGeometry(screens().toWindowSystem(NotchGeometry::panelWindowRect(screen->frame)));
            m_window->update();
        }
        if (m_pillWindow)
            m_pillWindow->hide();
        delete m_pillWindow;
        setupPill();
        applyPanelDrawnRegion();
        m_inputRegion.reset();
        applyInputRegion();
    }, Qt::QueuedConnection);
}

void OverlayManager::defaultsChanged()
{
    refreshScale();
    const QString choice = m_defaults.stringValue(QStringLiteral("display_choice"), QStringLiteral("auto"));
    if (choice == m_lastDisplayChoice)
        return;
    m_lastDisplayChoice = choice;
    displayChanged();
}

void OverlayManager::handleMouseMoved(bool dragging)
{
    const auto screen = targetScreen();
    if (!screen)
        return;
    const QPointF p = pointer().location();
    OverlayRules::Situation s;
    s.pointer = p;
    s.screenFrame = screen->frame;
    s.notchSize = m_center.notchSize();
    s.panelSize = m_center.panelSize;
    s.dragging = dragging;
    s.fileDragOffered = dragging && pointer().fileDragOffered();
    s.visible = m_overlayVisible;
    s.forcedOpen = m_forcedOpen;
    s.dismissedByKey = m_dismissedByKey;
    s.openOnClick = OverlayRules::openOnClick(m_defaults);
    s.hideFullscreen = hideInFullscreen();
    s.pinned = m_center.pinned();
    s.settingsOpen = m_center.settingsOpen();
    // A menu or list of the panel lies partly outside it, and a dialog of the panel has the
    // pointer while it is up: the panel stays open under either.
    s.holdOpen = m_center.heldOpen() || QApplication::activePopupWidget() || overlayWindows().dialogShown();
    if (m_center.lastTabSwitch.isValid())
        s.secondsSinceTabSwitch = m_center.lastTabSwitch.msecsTo(platform::Clock::currentTime()) / 1000.0;

    updatePrewarm(OverlayRules::inPrewarmZone(p, screen->frame));
    // The root view, built just now as the pointer neared, sets the panel's size.
    s.panelSize = m_center.panelSize;
    updatePassthrough(p, screen->frame);
    const OverlayRules::Decision d = OverlayRules::decide(s, [&] { return fullscreenAppActive(*screen); });
    m_forcedOpen = d.forcedOpen;
    m_dismissedByKey = d.dismissedByKey;
    if (d.selectShelf && m_defaults.stringValue(QStringLiteral("selected_tab"), QString()) != QLatin1String("shelf"))
        m_defaults.setString(QStringLiteral("selected_tab"), QStringLiteral("shelf"));

    const OverlayRules::Plan plan = OverlayRules::plan(
        d.want, m_overlayVisible, m_pendingShow.isActive(), m_pendingHide.isActive(), dragging, openDelay());
    if (plan.cancelShow)
        m_pendingShow.stop();
    if (plan.cancelHide)
        m_pendingHide.stop();
    if (plan.showAfterSeconds)
        m_pendingShow.start(OverlayRules::toMilliseconds(*plan.showAfterSeconds));
    if (plan.scheduleHide)
        m_pendingHide.start(OverlayRules::toMilliseconds(OverlayRules::kCloseGraceSeconds));
}

void OverlayManager::handleClick()
{
    if (!OverlayRules::openOnClick(m_defaults) || m_overlayVisible)
        return;
    const auto screen = targetScreen();
    if (!screen)
        return;
    if (!OverlayRules::clickOpens(pointer().location(), screen->frame, true, false, hideInFullscreen(),
            [&] { return fullscreenAppActive(*screen); }))
        return;
    m_pendingHide.stop();
    m_overlayVisible = true;
    showOverlay(true);
}

void OverlayManager::showOverlay(bool show)
{
    QMetaObject::invokeMethod(this, [this, show] {
        // The root view sees the open from its start.
        if (show)
            buildPanelContent();
        m_center.setPanelOpen(show);
        m_openWatch.stop();
        if (show) {
            m_openWatch.start();
            Haptics::tap(platform::HapticPattern::LevelChange);
        } else {
            holdWarm(10);
            QTimer::singleShot(350, this, [this] {
                if (!m_center.panelOpen())
                    m_center.setSettingsOpen(false);
            });
        }
        m_ignoresMouse = !show;
        if (show) {
            m_closeSettle.stop();
            applyPanelDrawnRegion();
            if (const auto screen = targetScreen())
                updatePassthrough(pointer().location(), screen->frame);
            applyInputRegion();
            if (m_window)
                overlayWindows().showOnTop(m_window);
        } else {
            // A menu or dialog left open would float where the panel was.
            for (QWidget* popup = QApplication::activePopupWidget(); popup && popup->close();)
                popup = QApplication::activePopupWidget();
            overlayWindows().closeDialogs();
            applyInputRegion();
            m_closeSettle.start();
            if (m_window && overlayWindows().isActive())
                overlayWindows().giveBackKeyboardFocus(m_window);
        }
    }, Qt::QueuedConnection);
}

void OverlayManager::toggleFromShortcut()
{
    m_pendingShow.stop();
    m_pendingHide.stop();
    if (!m_overlayVisible) {
        // The toggle ignores the Escape guard: left set, the next evaluation would close the
        // panel the user has just asked for while the pointer still rests over it.
        m_dismissedByKey = false;
        openUntilVisited();
        takeKeyboardFocus();
    } else {
        m_forcedOpen = false;
        m_center.setPinned(false);
        m_overlayVisible = false;
        showOverlay(false);
    }
}

bool OverlayManager::makeRoomFor(QWidget* window)
{
    const auto screen = targetScreen();
    if (m_overlayVisible && m_window && screen) {
        // Below the panel, its border included, where the screen has room for the window and a
        // title bar above it.
        constexpr int kGap = 12;
        constexpr int kTitleBar = 32;
        const QRect area = screens().toWindowSystem(screens().visibleFrame(*screen));
        const int below = m_window->geometry().top() + int(std::ceil(m_center.panelSize.height())) + 2 + kGap;
        const QSize size = window->isVisible() ? window->frameGeometry().size() : window->sizeHint() + QSize(0, kTitleBar);
        if (below + size.height() <= area.bottom() && size.width() <= area.width()) {
            window->move(std::max(area.left(), area.center().x() - size.width() / 2), below);
            return false;
        }
        // No room: the panel gives way, as Escape would close it; it is on its way out until its
        // close has been handled, a turn later.
        platform::NotificationHub::shared().post(kClosePanel);
        return true;
    }
    // A panel asked to close before now counts as open until its close has been handled.
    return m_center.panelOpen();
}

void OverlayManager::openUntilVisited()
{
    if (m_overlayVisible)
        return;
    m_forcedOpen = true;
    m_overlayVisible = true;
    showOverlay(true);
}

void OverlayManager::takeKeyboardFocus()
{
    QMetaObject::invokeMethod(this, &OverlayManager::giveKeyboardToPanel, Qt::QueuedConnection);
}

void OverlayManager::giveKeyboardToPanel()
{
    if (!m_overlayVisible || !m_window)
        return;
    // A menu or list of the panel has the keyboard until it closes. Given to the panel
    // meanwhile, the keyboard would reach it unannounced to the application, which then no
    // longer counts the panel as its active window, and Escape would stop closing it.
    if (QApplication::activePopupWidget()) {
        m_keyboardAfterPopup = true;
        return;
    }
    m_keyboardAfterPopup = false;
    overlayWindows().takeKeyboardFocus(m_window);
}

void OverlayManager::updatePrewarm(bool near)
{
    if (near) {
        buildPanelContent();
        m_prewarmOff.stop();
        if (!m_center.prewarm())
            m_center.setPrewarm(true);
    } else if (m_center.prewarm() && !m_prewarmOff.isActive()) {
        m_prewarmOff.start(2000);
    }
}

void OverlayManager::holdWarm(double seconds)
{
    m_prewarmOff.stop();
    m_center.setPrewarm(true);
    m_prewarmOff.start(OverlayRules::toMilliseconds(seconds));
}

void OverlayManager::updatePassthrough(const QPointF& mouse, const QRectF& screenFrame)
{
    if (!m_overlayVisible)
        return;
    const bool over = OverlayRules::overPanel(true, mouse, screenFrame, m_center.panelSize);
    if (m_ignoresMouse == over)
        m_ignoresMouse = !over;
    applyInputRegion();
}

// While the window takes the mouse it does so over the panel only, so a click just beside it
// still reaches what lies below even before the next evaluation.
void OverlayManager::applyInputRegion()
{
    if (!m_window)
        return;
    QRegion region;
    const auto screen = targetScreen();
    if (!m_ignoresMouse && screen)
        region = inWindow(OverlayRules::grownPanelRect(screen->frame, m_center.panelSize, 2),
            NotchGeometry::panelWindowRect(screen->frame));
    if (m_inputRegion == region)
        return;
    m_inputRegion = region;
    overlayWindows().setInputRegion(m_window, region);
}

// The closed panel draws only the notch; while open (and while it animates closed) it draws the
// panel.
void OverlayManager::applyPanelDrawnRegion()
{
    const auto screen = targetScreen();
    if (!m_window || !screen)
        return;
    const QRectF windowFrame = NotchGeometry::panelWindowRect(screen->frame);
    QSizeF panel = m_center.panelSize;
    if (m_resizeSettle.isActive())
        panel = panel.expandedTo(m_settledPanelSize);
    else
        m_settledPanelSize = panel;
    if (m_center.panelOpen() || m_closeSettle.isActive()) {
        // A compositor shows the clear pixels beside the corners as they are: the window is not cut.
        overlayWindows().setDrawnRegion(m_window, overlayWindows().translucent()
                ? QRegion(inWindow(OverlayRules::grownPanelRect(screen->frame, panel, 2), windowFrame))
                : panelOutline(panel, windowFrame.width()));
        return;
    }
    const QRectF notch = NotchGeometry::notchRect(screen->frame, m_center.notchSize());
    overlayWindows().setDrawnRegion(m_window, QRegion(inWindow(notch, windowFrame)));
}

// The open panel's outline in its window, where it hangs from the middle of the top edge at the
// panel's scale; a pixel wider all round for the border stroked along it. Cut to this, the
// window shows what lies beside the bottom corners rather than black.
QRegion OverlayManager::panelOutline(const QSizeF& panel, double windowWidth) const
{
    const double scale = m_center.panelScale() > 0 ? m_center.panelScale() : 1.0;
    const PanelSurface surface { m_themeManager.currentTheme() };
    QTransform place;
    place.translate(windowWidth / 2, 0);
    place.scale(scale, scale);
    const QPainterPath outline = place.map(surface.outline().path(PanelSurface::outlineFrame(panel / scale)));
    QPainterPathStroker border;
    border.setWidth(2);
    return QRegion(outline.united(border.createStroke(outline)).toFillPolygon().toPolygon(), Qt::WindingFill);
}

void OverlayManager::schedulePillShape()
{
    if (!m_pillShape.isActive())
        m_pillShape.start();
}

// The pill draws varying content around the notch; its window is cut to the pixels it covers.
void OverlayManager::shapePill()
{
    if (!m_pillWindow || !m_pillContent)
        return;
    if (overlayWindows().translucent()) {
        overlayWindows().setDrawnRegion(m_pillWindow, QRegion(m_pillWindow->rect()));
        return;
    }
    QImage image(m_pillContent->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    m_grabbingPill = true;
    m_pillContent->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    m_grabbingPill = false;
    const QRegion drawn = QRegion(QBitmap::fromImage(image.createAlphaMask()));
    overlayWindows().setDrawnRegion(m_pillWindow, drawn.translated(m_pillContent->pos()));
}

bool OverlayManager::fullscreenAppActive(const platform::ScreenInfo& screen)
{
    const QDateTime now = platform::Clock::currentTime();
    if (m_fullscreenCache.first.msecsTo(now) < qint64(OverlayRules::kFullscreenCacheSeconds * 1000)
        && m_fullscreenCache.first <= now)
        return m_fullscreenCache.second;
    const bool answer = OverlayRules::fullscreenAnswer(Platform::get<platform::WindowList>().onScreenWindows(),
        screen.frame.size(), QCoreApplication::applicationPid());
    m_fullscreenCache = { now, answer };
    return answer;
}

void OverlayManager::fullscreenMayHaveChanged()
{
    // The answer kept for a second may be out of date already.
    m_fullscreenCache.first = platform::distantPast();
    if (!m_fullscreenWatch.isActive())
        m_fullscreenWatch.start();
}

void OverlayManager::updateFullscreenActive()
{
    const auto screen = targetScreen();
    if (!screen)
        return;
    const bool active = hideInFullscreen() && fullscreenAppActive(*screen);
    if (m_center.fullscreenActive() != active)
        m_center.setFullscreenActive(active);
}

double OverlayManager::openDelay() const
{
    return OverlayRules::openDelay(m_defaults);
}

bool OverlayManager::hideInFullscreen() const
{
    return OverlayRules::hideInFullscreen(m_defaults);
}

bool OverlayManager::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (m_window && widget && widget->window() == m_window
            && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton
            && !overlayWindows().hasKeyboardFocus(m_window))
            takeKeyboardFocus();
        return false;
    }
    case QEvent::KeyPress: {
        // Escape on its way to the panel closes it; in a menu or list of the panel, which is a
        // window of its own, it closes that alone.
        auto* widget = qobject_cast<QWidget*>(watched);
        const bool toPanel = m_window
            && (watched == m_window->windowHandle() || (widget && widget->window() == m_window));
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && m_overlayVisible && toPanel
            && QApplication::activeWindow() == m_window && !QApplication::activePopupWidget()) {
            platform::NotificationHub::shared().post(kClosePanel);
            return true;
        }
        return false;
    }
    case QEvent::Hide:
        // The keyboard asked for while a menu was up comes to the panel as the last menu closes,
        // right away: a second Escape pressed straight after the first then reaches the panel.
        if (m_keyboardAfterPopup && watched->isWidgetType() && static_cast<QWidget*>(watched)->windowType() == Qt::Popup)
            giveKeyboardToPanel();
        return false;
    case QEvent::Paint:
        if (watched == m_pillContent && !m_grabbingPill && !m_launchSettled)
            QTimer::singleShot(0, this, &OverlayManager::settleLaunch);
        return false;
    default:
        return false;
    }
}

#include "shell/ContentView.h"

#include "app/AskSupport.h"
#include "app/Haptics.h"
#include "app/PanelStyle.h"
#include "app/TabCatalog.h"
#include "app/ThemeManager.h"
#include "media/LyricsService.h"
#include "panel/LiveActivityCenter.h"
#include "panel/PanelSurface.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/NotificationHub.h"
#include "platform/Platform.h"
#include "platform/Screens.h"
#include "settings/NotchSettingsView.h"
#include "settings/OnboardingView.h"
#include "settings/SettingsWindowController.h"
#include "shell/ContentViewItems.h"
#include "shell/ContentViewLogic.h"
#include "shell/PanelHeader.h"
#include "shell/PanelTabBar.h"
#include "shell/ToolRegistry.h"

#include <QGraphicsDropShadowEffect>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

namespace Logic = ContentViewLogic;

const QString kSelectedTab = QStringLiteral("selected_tab");
const QString kOnboardingDone = QStringLiteral("onboarding_done");
const QString kDisabledTabs = QStringLiteral("disabled_tabs");
const QString kTabOrder = QStringLiteral("tab_order");

// The outer frame is 961.4 by 634.8 points; widgets are whole pixels.
constexpr double kFrameWidth = 961.4;
constexpr double kFrameHeight = 634.8;
constexpr double kHeaderHeight = 52;
constexpr double kContentWithTabBar = 182;
constexpr double kContentAlone = 232;

constexpr SpringParams kOpenSpring { 0.42, 0.62 };
constexpr SpringParams kCloseSpring { 0.34, 0.92 };

// Every piece the column drops goes through here. The click that dropped it ("Done", "Get
// Started", the lyrics button) may still be on its way through that piece and its proxy, so the
// piece leaves the screen now and is destroyed once control is back in the event loop.
template <class Piece>
void retire(Piece*& piece)
{
    if (!piece)
        return;
    piece->hide();
    piece->deleteLater();
    piece = nullptr;
}

// The widget's menus, lists and dialogs open as windows of their own rather than inside the
// scene, where the panel's window shape would cut them and its translucent palette show through.
QGraphicsProxyWidget* embed(QWidget* widget, QGraphicsItem* parent)
{
    widget->setWindowFlag(Qt::BypassGraphicsProxyWidget);
    widget->setAttribute(Qt::WA_TranslucentBackground);
    widget->setAutoFillBackground(false);
    return new PanelWidgetItem(widget, parent);
}

} // namespace

ContentView::ContentView(QWidget* parent)
    : ContentView(LiveActivityCenter::shared(), ThemeManager::shared(), platform::Defaults::shared(),
          LyricsService::shared(), ToolRegistry::build(), parent)
{
}

ContentView::ContentView(LiveActivityCenter& center, ThemeManager& themes, platform::Defaults& defaults,
    LyricsService& lyrics, QList<AnyTool> tools, QWidget* parent)
    : QWidget(parent)
    , m_center(center)
    , m_themes(themes)
    , m_defaults(defaults)
    , m_lyrics(lyrics)
    , m_tools(std::move(tools))
    , m_size(3, this)
    , m_panelOpacity(0, this)
    , m_columnOpacity(0, this)
    , m_tabFade(1, this)
{
    setFixedSize(frameSize());
    m_currentTab = selectedTab();
    buildScene();
    buildShortcuts();
    connectState();

    const QSizeF notch = m_center.notchSize();
    m_size.jumpTo({ notch.width(), notch.height(), 0 });
    m_panel->setScale(m_center.panelScale());
    // The overlay cuts its window to this size on the first open, which may come before the view
    // is first shown.
    updatePanelSize();
    applyTheme();
    refreshTabs();
    refreshHeader();
    refreshColumn();
    refreshContent();
}

ContentView::~ContentView() = default;

QSize ContentView::frameSize()
{
    return { int(std::ceil(kFrameWidth)), int(std::ceil(kFrameHeight)) };
}

void ContentView::buildScene()
{
    const QSize frame = frameSize();
    m_scene = new QGraphicsScene(this);
    m_scene->setSceneRect(0, 0, frame.width(), frame.height());
    m_view = new QGraphicsView(m_scene, this);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_view->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    m_view->setBackgroundBrush(Qt::NoBrush);
    m_view->viewport()->setAutoFillBackground(false);
    m_view->setGeometry(0, 0, frame.width(), frame.height());
    setFocusProxy(m_view);

    // The panel hangs from the middle of the frame's top edge and scales about that point.
    m_panel = new ContainerItem;
    m_panel->setPos(frame.width() / 2.0, 0);
    m_panel->setOpacity(0);
    m_scene->addItem(m_panel);

    m_backdrop = new PanelChromeItem(PanelChromeItem::Layer::Backdrop, m_panel);
    m_backdropShadow = new QGraphicsDropShadowEffect;
    m_backdropShadow->setOffset(0, 0);
    m_backdrop->setGraphicsEffect(m_backdropShadow);

    m_surface = new PanelChromeItem(PanelChromeItem::Layer::Surface, m_panel);
    m_glow = new QGraphicsDropShadowEffect;
    m_glow->setOffset(0, 0);
    m_surface->setGraphicsEffect(m_glow);

    m_clip = new OutlineClipItem(m_panel);
    m_column = new ContainerItem(m_clip);
    m_column->setOpacity(0);

    m_header = new PanelHeader;
    m_header->setObjectName("panelHeader");
    m_headerProxy = embed(m_header, m_column);

    m_contentArea = new QScrollArea;
    m_contentArea->setObjectName("panelContent");
    m_contentArea->setFrameShape(QFrame::NoFrame);
    m_contentArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A tool taller than the area shows a scroll bar, so none of its lines is out of reach unseen.
    m_contentArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_contentArea->setWidgetResizable(true);
    m_contentArea->viewport()->setAutoFillBackground(false);
    m_contentProxy = embed(m_contentArea, m_column);

    m_tabBar = new PanelTabBar;
    m_tabBar->setObjectName("panelTabBar");
    m_tabBarProxy = embed(m_tabBar, m_column);

    connect(&m_size, &Spring::valueChanged, this, &ContentView::refreshGeometry);
    connect(&m_panelOpacity, &Tween::valueChanged, this, [this](double v) { m_panel->setOpacity(v); });
    connect(&m_columnOpacity, &Tween::valueChanged, this, [this](double v) { m_column->setOpacity(v); });
    connect(&m_tabFade, &Tween::valueChanged, this, [this](double v) { m_contentProxy->setOpacity(v); });

    connect(m_header, &PanelHeader::backClicked, this, [this] { m_lyrics.setExpanded(false); });
    connect(m_header, &PanelHeader::feedbackClicked, this, [this] { selectTab(Logic::kFeedbackID); });
    connect(m_header, &PanelHeader::pinClicked, this, [this] {
        m_center.setPinned(!m_center.pinned());
        Haptics::tap(platform::HapticPattern::Generic);
    });
    connect(m_tabBar, &PanelTabBar::tabClicked, this, &ContentView::activateTabBarEntry);
}

void ContentView::buildShortcuts()
{
    auto add = [this](QKeyCombination keys, const QString& title, auto action) {
        auto* s = new QShortcut(QKeySequence(keys), this);
        s->setContext(Qt::WindowShortcut);
        s->setObjectName(title);
        connect(s, &QShortcut::activated, this, action);
        return s;
    };
    add(Qt::CTRL | Qt::Key_W, "Close panel", [] { platform::NotificationHub::shared().post("OrvintaClosePanel"); });
    add(Qt::CTRL | Qt::Key_Comma, "Settings", [this] { activateTabBarEntry(Logic::kSettingsID); });
    add(Qt::CTRL | Qt::Key_BracketRight, "Next tab", [this] { move(1); });
    add(Qt::CTRL | Qt::Key_BracketLeft, "Previous tab", [this] { move(-1); });
    for (int n = 1; n <= 9; ++n) {
        m_numberShortcuts << add(Qt::CTRL | Qt::Key(Qt::Key_0 + n), "Tab " + QString::number(n), [this, n] {
            const QStringList ids = Logic::shortcutIDs(enabledTabs());
            if (n <= ids.size())
                selectTab(ids.at(n - 1));
        });
    }
}

void ContentView::connectState()
{
    connect(&m_center, &LiveActivityCenter::panelOpenChanged, this, [this](bool open) {
        if (m_appeared)
            apply(open, true);
    });
    connect(&m_center, &LiveActivityCenter::prewarmChanged, this, [this] {
        refreshColumn();
        refreshContent();
    });
    connect(&m_center, &LiveActivityCenter::panelScaleChanged, this, [this](double scale) {
        m_panel->setScale(scale);
        updatePanelSize();
    });
    connect(&m_center, &LiveActivityCenter::notchSizeChanged, this, [this] {
        if (m_shown)
            return;
        const QSizeF notch = m_center.notchSize();
        if (m_size.isRunning())
            m_size.animateTo({ notch.width(), notch.height(), 0 }, kCloseSpring);
        else
            m_size.jumpTo({ notch.width(), notch.height(), 0 });
    });
    connect(&m_center, &LiveActivityCenter::pinnedChanged, this, &ContentView::refreshHeader);
    connect(&m_center, &LiveActivityCenter::settingsOpenChanged, this, &ContentView::onSettingsOpenChanged);
    connect(&m_themes, &ThemeManager::currentThemeChanged, this, &ContentView::applyTheme);
    connect(&m_lyrics, &LyricsService::expandedChanged, this, [this] {
        refreshHeader();
        refreshContent();
    });
    connect(&m_defaults, &platform::Defaults::changed, this, [this](const QString& key) {
        if (key == kSelectedTab) {
            onSelectedTabChanged();
        } else if (key == kOnboardingDone) {
            refreshHeader();
            refreshColumn();
            refreshContent();
        } else if (key == kDisabledTabs || key == kTabOrder) {
            refreshTabs();
            refreshHeader();
        }
    });
    // The assistant's tab comes and goes with the local model server, whose answer often comes
    // after the panel was built on the tab chosen before.
    connect(&AskSupport::shared(), &AskSupport::answeredChanged, this, &ContentView::onAskSupportChanged);
    connect(&AskSupport::shared(), &AskSupport::supportedChanged, this, &ContentView::onAskSupportChanged);
}

QString ContentView::selectedTab() const
{
    return m_defaults.stringValue(kSelectedTab, Logic::kHomeID);
}

QList<NotchTab> ContentView::enabledTabs() const
{
    return Logic::enabledTabs(TabCatalog::tabs(m_defaults), m_defaults.stringValue(kDisabledTabs, TabCatalog::defaultDisabledRaw()));
}

QList<AnyTool> ContentView::toolsForSelectedTab() const
{
    return ToolRegistry::toolsForTab(m_tools, TabCatalog::tabs(m_defaults), selectedTab());
}

QSizeF ContentView::drawnSize() const
{
    return { m_size.value(0), m_size.value(1) };
}

void ContentView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    ensureValidSelection();
    updatePanelSize();
    if (!m_appeared) {
        m_appeared = true;
        apply(m_center.panelOpen(), false);
    }
}

void ContentView::apply(bool open, bool animated)
{
    if (open) {
        setVisibleState(true);
        // One turn later, so the surface starts growing from the notch after it became visible.
        QTimer::singleShot(0, this, [this, animated] {
            if (m_center.panelOpen())
                setShown(true, animated, kOpenSpring);
        });
    } else {
        setShown(false, animated, kCloseSpring);
        QTimer::singleShot(animated ? 300 : 0, this, [this] {
            if (!m_center.panelOpen())
                setVisibleState(false);
        });
    }
}

void ContentView::setShown(bool shown, bool animated, const SpringParams& spring)
{
    m_shown = shown;
    const QSizeF size = shown ? Logic::openSize(m_center.settingsOpen()) : m_center.notchSize();
    const QList<double> targets { size.width(), size.height(), shown ? 1.0 : 0.0 };
    if (animated)
        m_size.animateTo(targets, spring);
    else
        m_size.jumpTo(targets);
    // The content appears once the surface has begun to grow, and goes quickly when it shrinks.
    if (!animated)
        m_columnOpacity.jumpTo(shown ? 1 : 0);
    else if (shown)
        m_columnOpacity.animateTo(1, 220, Ease::out(), 120);
    else
        m_columnOpacity.animateTo(0, 90, Ease::in());
}

void ContentView::setVisibleState(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    m_panelOpacity.animateTo(visible ? 1 : 0, 100, Ease::in());
    refreshColumn();
    refreshContent();
}

void ContentView::onAskSupportChanged()
{
    refreshTabs();
    if (m_appeared)
        ensureValidSelection();
    refreshHeader();
    refreshContent();
}

void ContentView::ensureValidSelection()
{
    // Whether the assistant's tab exists is known only once the model server answered; until
    // then a choice of it stands.
    if (selectedTab() == Logic::kAskID && !AskSupport::shared().answered())
        return;
    const QString valid = Logic::validSelection(selectedTab(), enabledTabs());
    if (valid != selectedTab())
        selectTab(valid);
}

void ContentView::selectTab(const QString& id)
{
    m_defaults.setString(kSelectedTab, id);
}

void ContentView::move(int step)
{
    if (const auto next = Logic::moved(selectedTab(), Logic::shortcutIDs(enabledTabs()), step))
        selectTab(*next);
}

void ContentView::activateTabBarEntry(const QString& id)
{
    if (id == Logic::kSettingsID) {
        Haptics::tap(platform::HapticPattern::Alignment);
        SettingsWindowController::show(m_center);
    } else {
        selectTab(id);
    }
}

void ContentView::onSelectedTabChanged()
{
    const QString tab = selectedTab();
    if (tab == m_currentTab)
        return;
    m_currentTab = tab;
    if (m_center.panelOpen())
        Haptics::tap(platform::HapticPattern::Alignment);
    m_center.lastTabSwitch = platform::Clock::currentTime();
    updatePanelSize();
    m_tabFade.jumpTo(0);
    m_tabFade.animateTo(1, 240, Ease::out());
    m_tabBar->setSelected(tab);
    refreshHeader();
    refreshContent();
}

void ContentView::onSettingsOpenChanged()
{
    updatePanelSize();
    m_center.lastTabSwitch = platform::Clock::currentTime();
    if (m_shown) {
        const QSizeF size = Logic::openSize(m_center.settingsOpen());
        m_size.animateTo({ size.width(), size.height(), 1.0 }, kOpenSpring);
    }
    refreshColumn();
    refreshContent();
}

void ContentView::updatePanelSize()
{
    m_center.panelSize = Logic::panelSize(m_center.settingsOpen(), m_center.panelScale());
}

void ContentView::refreshTabs()
{
    const QList<NotchTab> enabled = enabledTabs();
    m_tabBar->setEntries(Logic::tabBarEntries(enabled));
    m_tabBar->setSelected(selectedTab());
    const qsizetype count = std::min<qsizetype>(9, Logic::shortcutIDs(enabled).size());
    for (int i = 0; i < m_numberShortcuts.size(); ++i)
        m_numberShortcuts[i]->setEnabled(i < count);
}

void ContentView::refreshHeader()
{
    const QString tab = selectedTab();
    const bool expanded = m_lyrics.expanded();
    const bool onboarded = m_defaults.boolValue(kOnboardingDone, false);
    m_header->setTitle(Logic::stripTitle(onboarded, tab, expanded, TabCatalog::tabs(m_defaults)));
    m_header->setBackVisible(tab == Logic::kHomeID && expanded);
    m_header->setFeedbackActive(tab == Logic::kFeedbackID);
    m_header->setPinned(m_center.pinned());
}

void ContentView::refreshColumn()
{
    const bool settings = m_center.settingsOpen();
    const bool laidOut = m_visible || m_center.prewarm();
    const bool onboarded = m_defaults.boolValue(kOnboardingDone, false);
    const double width = Logic::openSize(settings).width();
    m_column->setPos(-width / 2, 0);

    m_headerProxy->setVisible(!settings);
    m_contentProxy->setVisible(!settings && laidOut);
    m_tabBarProxy->setVisible(!settings && laidOut && onboarded);
    m_headerProxy->setGeometry(QRectF(0, 0, width, kHeaderHeight));
    m_contentProxy->setGeometry(QRectF(0, kHeaderHeight, width, onboarded ? kContentWithTabBar : kContentAlone));
    m_tabBarProxy->setGeometry(QRectF(0, kHeaderHeight + kContentWithTabBar, width, PanelTabBar::kHeight));

    if (settings && !m_settingsPage) {
        m_settingsPage = new NotchSettingsView(m_defaults, m_themes, m_center, platform::Platform::get<platform::Screens>());
        m_settingsPage->setObjectName("settingsPage");
        PanelStyle::apply(m_settingsPage, m_themes.currentTheme());
        m_settingsProxy = embed(m_settingsPage, m_column);
        const QSizeF size = Logic::openSize(true);
        m_settingsProxy->setGeometry(QRectF(0, 0, size.width(), size.height()));
    } else if (!settings && m_settingsPage) {
        // The proxy takes the page it holds with it.
        retire(m_settingsProxy);
        m_settingsPage = nullptr;
    }
}

void ContentView::refreshContent()
{
    const bool laidOut = (m_visible || m_center.prewarm()) && !m_center.settingsOpen();
    const QString tab = selectedTab();
    const bool onboarded = m_defaults.boolValue(kOnboardingDone, false);
    const bool expanded = onboarded && tab == Logic::kHomeID && m_lyrics.expanded();
    // Rebuild only when what the area should show changed; a rebuild starts the tools afresh.
    const QList<AnyTool> tools = toolsForSelectedTab();
    QStringList toolIDs;
    for (const AnyTool& tool : tools)
        toolIDs << tool.id;
    const QString key = !laidOut ? QString()
        : !onboarded             ? QStringLiteral("onboarding")
        : expanded               ? QStringLiteral("expanded")
                                 : "tab:" + tab + ":" + toolIDs.join(u',');
    if (m_tabContent && m_tabContent->property("contentKey").toString() == key)
        return;
    if (key.isEmpty()) {
        retireTabContent();
        return;
    }

    auto* stack = new QWidget;
    stack->setProperty("contentKey", key);
    stack->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(stack);
    layout->setSpacing(10);
    layout->setContentsMargins(16, 0, 16, 0);
    if (!onboarded) {
        layout->addWidget(new OnboardingView(m_defaults, m_center, stack));
    } else if (expanded) {
        layout->addWidget(ToolRegistry::nowPlayingExpandedView(stack));
    } else {
        for (const AnyTool& tool : tools) {
            if (QWidget* view = tool.view ? tool.view(stack) : nullptr) {
                view->setProperty("toolID", tool.id);
                layout->addWidget(view);
            }
        }
    }
    layout->addStretch(1);
    retireTabContent();
    m_contentArea->setWidget(stack);
    m_contentArea->verticalScrollBar()->setValue(0);
    m_tabContent = stack;
}

void ContentView::retireTabContent()
{
    if (!m_tabContent)
        return;
    // Hidden before it leaves the scroll area, so it never shows as a window of its own.
    m_tabContent->hide();
    m_contentArea->takeWidget();
    retire(m_tabContent);
}

void ContentView::refreshGeometry()
{
    const PanelSurface surface { m_themes.currentTheme() };
    const double w = m_size.value(0);
    const double h = m_size.value(1);
    // The outline is 12 wider than the body for its two flares and reaches 2 above the frame,
    // beyond the top of the screen.
    const QRectF rect(-(w + 12) / 2, -2, w + 12, h + 2);
    m_backdrop->setLook(surface, rect);
    m_backdrop->setOpacity(std::clamp(m_size.value(2), 0.0, 1.0));
    m_surface->setLook(surface, rect);
    m_clip->setPath(surface.outline().path(rect));
}

void ContentView::applyTheme()
{
    const AppTheme theme = m_themes.currentTheme();
    const PanelSurface surface { theme };
    const auto shadow = surface.backdropShadow();
    m_backdrop->setVisible(shadow.has_value());
    if (shadow) {
        m_backdropShadow->setColor(shadow->color);
        m_backdropShadow->setBlurRadius(2 * shadow->radius);
    }
    const auto glow = surface.glow();
    m_glow->setEnabled(glow.has_value());
    if (glow) {
        m_glow->setColor(glow->color);
        m_glow->setBlurRadius(2 * glow->radius);
    }
    for (QWidget* w : { static_cast<QWidget*>(m_header), static_cast<QWidget*>(m_contentArea), static_cast<QWidget*>(m_tabBar), m_settingsPage })
        if (w)
            PanelStyle::apply(w, theme);
    m_tabBar->setTheme(theme);
    refreshGeometry();
}

#pragma once

#include "app/Animation.h"
#include "app/AppTheme.h"
#include "app/NotchTab.h"
#include "app/Tool.h"

#include <QList>
#include <QWidget>

class ContainerItem;
class LiveActivityCenter;
class LyricsService;
class OutlineClipItem;
class PanelChromeItem;
class PanelHeader;
class PanelTabBar;
class QGraphicsDropShadowEffect;
class QGraphicsProxyWidget;
class QGraphicsScene;
class QGraphicsView;
class QScrollArea;
class QShortcut;
class ThemeManager;
namespace platform {
class Defaults;
}

// The root view of the panel window: the notch-shaped surface that grows out of the notch, the
// header, the selected tab's tools and the tab bar (or the settings or first-run page instead).
// The panel is a small graphics scene so that the live tool widgets can be scaled by the panel
// scale and clipped to the animated outline while they stay clickable and editable.
class ContentView : public QWidget {
    Q_OBJECT
public:
    explicit ContentView(QWidget* parent = nullptr);
    ContentView(LiveActivityCenter& center, ThemeManager& themes, platform::Defaults& defaults,
        LyricsService& lyrics, QList<AnyTool> tools, QWidget* parent = nullptr);
    ~ContentView() override;

    // The fixed outer frame; the panel hangs from the middle of its top edge.
    static QSize frameSize();

    const QList<AnyTool>& tools() const { return m_tools; }
    QString selectedTab() const;
    QList<NotchTab> enabledTabs() const;
    // The tools of the selected tab (the catalogue's tab with that id, disabled ones included).
    QList<AnyTool> toolsForSelectedTab() const;

    // Drawing state of the open and close animation.
    bool isShown() const { return m_shown; }
    bool isPanelVisible() const { return m_visible; }
    // The panel's current drawn size before scaling (animated between notch and open size).
    QSizeF drawnSize() const;

    // The pieces inside the panel, for the overlay and for tests.
    QGraphicsView* graphicsView() const { return m_view; }
    PanelHeader* header() const { return m_header; }
    PanelTabBar* tabBar() const { return m_tabBar; }
    QWidget* settingsPage() const { return m_settingsPage; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildScene();
    void buildShortcuts();
    void connectState();

    void apply(bool open, bool animated);
    void setShown(bool shown, bool animated, const SpringParams& spring);
    void setVisibleState(bool visible);
    void ensureValidSelection();
    void onAskSupportChanged();
    void selectTab(const QString& id);
    void move(int step);
    void onSelectedTabChanged();
    void onSettingsOpenChanged();
    void updatePanelSize();

    void refreshTabs();
    void refreshHeader();
    void refreshContent();
    void retireTabContent();
    void refreshColumn();
    void refreshGeometry();
    void applyTheme();
    void activateTabBarEntry(const QString& id);

    LiveActivityCenter& m_center;
    ThemeManager& m_themes;
    platform::Defaults& m_defaults;
    LyricsService& m_lyrics;
    QList<AnyTool> m_tools;

    bool m_shown = false;
    bool m_visible = false;
    bool m_appeared = false;
    QString m_currentTab;

    // Animated values: the drawn size and backdrop opacity (spring), the whole panel's opacity,
    // the content column's opacity and the fade-in of a new tab.
    Spring m_size;
    Tween m_panelOpacity;
    Tween m_columnOpacity;
    Tween m_tabFade;

    QGraphicsScene* m_scene = nullptr;
    QGraphicsView* m_view = nullptr;
    ContainerItem* m_panel = nullptr;
    PanelChromeItem* m_backdrop = nullptr;
    PanelChromeItem* m_surface = nullptr;
    QGraphicsDropShadowEffect* m_backdropShadow = nullptr;
    QGraphicsDropShadowEffect* m_glow = nullptr;
    OutlineClipItem* m_clip = nullptr;
    ContainerItem* m_column = nullptr;

    PanelHeader* m_header = nullptr;
    QScrollArea* m_contentArea = nullptr;
    QWidget* m_tabContent = nullptr;
    PanelTabBar* m_tabBar = nullptr;
    QWidget* m_settingsPage = nullptr;
    QGraphicsProxyWidget* m_headerProxy = nullptr;
    QGraphicsProxyWidget* m_contentProxy = nullptr;
    QGraphicsProxyWidget* m_tabBarProxy = nullptr;
    QGraphicsProxyWidget* m_settingsProxy = nullptr;

    QList<QShortcut*> m_numberShortcuts;
};

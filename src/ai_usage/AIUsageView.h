#pragma once

#include "ai_usage/AIProvider.h"
#include "ai_usage/UsageRows.h"

#include <QHash>
#include <QTimer>
#include <QWidget>

class AIUsageService;
class ClaudeUsageService;
class FigureLabel;
class OpenRouterUsageService;
class QLabel;
class QMenu;
class QScrollArea;
class QToolButton;
class UsageCard;

namespace platform {
class Defaults;
}

// The services the tab shows; the shared instances in the program.
struct AIUsageServices {
    AIUsageService& usage;
    ClaudeUsageService& claude;
    OpenRouterUsageService& openRouter;
};

// The AI usage tab: Claude Code's cost today and over thirty days with a Refresh button and the
// card menu above a sideways-scrolling strip of one card per provider. The services are asked to
// refresh when the tab comes on screen and every minute while it is shown, never before.
class AIUsageView : public QWidget {
    Q_OBJECT
public:
    // defaults: the settings the Claude service reads its calibration from.
    AIUsageView(AIUsageServices services, platform::Defaults& defaults, UrlOpener opener = browserOpener(),
        QWidget* parent = nullptr);

    // The cards in strip order, shown or not.
    UsageCard* card(AIProvider provider) const { return m_cards.value(provider); }
    // Rebuilt each time it opens: the card toggles, the Claude plan, and Disconnect while a key is
    // stored.
    QMenu* cardMenu() const { return m_menu; }
    void rebuildMenu();
    // Refreshes the Codex, Claude and OpenRouter services, in that order.
    void refreshAll();
    // The minute timer runs: the tab is on screen.
    bool refreshing() const { return m_timer.isActive(); }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void syncCards();
    void syncHeader();

    AIUsageServices m_services;
    platform::Defaults& m_defaults;
    QTimer m_timer;
    FigureLabel* m_today;
    FigureLabel* m_month;
    QToolButton* m_menuButton;
    QMenu* m_menu;
    QScrollArea* m_strip;
    QLabel* m_allHidden;
    QHash<AIProvider, UsageCard*> m_cards;
};

#pragma once

#include "ai_usage/UsageCard.h"
#include "ai_usage/UsageRows.h"

class AIUsageService;
class DayRow;
class LimitBar;
class MoreButton;
class QScrollArea;
class UsageTrendView;

// The Codex card: the rate-limit windows of the latest Codex logs, thirty days of tokens, the
// extra-usage credits, the day figures and links to the vendor's pages.
class CodexCard : public UsageCard {
    Q_OBJECT
public:
    CodexCard(AIUsageService& service, const UrlOpener& opener, QWidget* parent = nullptr);

private:
    void sync();

    AIUsageService& m_service;
    QLabel* m_message;
    QScrollArea* m_scroll;
    LimitBar* m_primary;
    LimitBar* m_secondary;
    UsageTrendView* m_trend;
    QWidget* m_more;
    QLabel* m_credits;
    DayRow* m_today;
    DayRow* m_yesterday;
    DayRow* m_month;
    MoreButton* m_moreButton;
};

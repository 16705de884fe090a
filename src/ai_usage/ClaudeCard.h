#pragma once

#include "ai_usage/UsageCard.h"
#include "ai_usage/UsageRows.h"

class ClaudeUsageService;
class DayRow;
class LimitBar;
class MoreButton;
class QDateTimeEdit;
class QLineEdit;
class QPushButton;
class QScrollArea;
class UsageTrendView;

namespace platform {
class Defaults;
}

// The Claude card: the estimated five-hour and weekly windows, thirty days of tokens, the day
// figures and a form that calibrates the estimates to the percentages Claude Code's /usage shows.
class ClaudeCard : public UsageCard {
    Q_OBJECT
public:
    ClaudeCard(ClaudeUsageService& service, platform::Defaults& defaults, UrlOpener opener, QWidget* parent = nullptr);

    // Any of the two references or the weekly anchor is stored.
    bool calibrated() const;
    // Turns the typed percentages into stored references (the weekly one through the next scan)
    // and stores the week's reset as the anchor.
    void saveMatch();
    // Forgets the references and the anchor; a pending weekly percentage stays.
    void resetMatch();

private:
    void sync();

    ClaudeUsageService& m_service;
    platform::Defaults& m_defaults;
    QLabel* m_message;
    QScrollArea* m_scroll;
    LimitBar* m_session;
    LimitBar* m_weekly;
    UsageTrendView* m_trend;
    QWidget* m_more;
    DayRow* m_today;
    DayRow* m_yesterday;
    DayRow* m_month;
    QLineEdit* m_sessionPct;
    QLineEdit* m_weekPct;
    QDateTimeEdit* m_weekReset;
    QPushButton* m_reset;
    MoreButton* m_moreButton;
};

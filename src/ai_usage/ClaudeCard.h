#pragma once

#include "ai_usage/FiguresCard.h"

class ClaudeUsageService;
class QDateTimeEdit;
class QLineEdit;
class QPushButton;

namespace platform {
class Defaults;
}

// The Claude card: the estimated five-hour and weekly windows, thirty days of tokens, the day
// figures and a form that calibrates the estimates to the percentages Claude Code's /usage shows.
class ClaudeCard : public FiguresCard {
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
    QLineEdit* m_sessionPct;
    QLineEdit* m_weekPct;
    QDateTimeEdit* m_weekReset;
    QPushButton* m_reset;
};

#pragma once

#include "ai_usage/FiguresCard.h"

class AIUsageService;

// The Codex card: the rate-limit windows of the latest Codex logs, thirty days of tokens, the
// extra-usage credits, the day figures and links to the vendor's pages.
class CodexCard : public FiguresCard {
    Q_OBJECT
public:
    CodexCard(AIUsageService& service, const UrlOpener& opener, QWidget* parent = nullptr);

private:
    void sync();

    AIUsageService& m_service;
    QLabel* m_credits;
};

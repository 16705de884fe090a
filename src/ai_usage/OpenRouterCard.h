#pragma once

#include "ai_usage/UsageCard.h"
#include "ai_usage/UsageRows.h"

class LimitBar;
class OpenRouterUsageService;
class QLineEdit;
class QPushButton;
class ValueLine;

// The OpenRouter card: a form that takes a pasted key, then what the key has spent against its
// limit, today, this week and this month.
class OpenRouterCard : public UsageCard {
    Q_OBJECT
public:
    OpenRouterCard(OpenRouterUsageService& service, const UrlOpener& opener, QWidget* parent = nullptr);

private:
    void sync();
    void connectKey();

    OpenRouterUsageService& m_service;
    QWidget* m_form;
    QLabel* m_intro;
    QLabel* m_formMessage;
    QLineEdit* m_key;
    QPushButton* m_connect;
    QLabel* m_message;
    QWidget* m_figures;
    LimitBar* m_credits;
    ValueLine* m_spent;
    ValueLine* m_today;
};

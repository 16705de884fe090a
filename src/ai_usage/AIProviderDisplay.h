#pragma once

#include "ai_usage/AIProvider.h"

#include <QList>
#include <QString>

// How each provider's card is titled and marked, and where its usage lives on the web.
namespace AIProviderDisplay {

struct Link {
    QString title;
    QString address;
};

QString title(AIProvider provider);
// The symbol name of the card's icon.
QString icon(AIProvider provider);
// The card's link row; none for Claude and Codex, whose cards have their own.
QList<Link> links(AIProvider provider);

// Links of the cards with figures.
inline const QString kClaudeStatus = QStringLiteral("https://status.anthropic.com");
inline const QString kClaudeDashboard = QStringLiteral("https://claude.ai/settings/usage");
inline const QString kCodexStatus = QStringLiteral("https://status.openai.com");
inline const QString kCodexDashboard = QStringLiteral("https://chatgpt.com/codex/settings/usage");
inline const QString kOpenRouterKeys = QStringLiteral("https://openrouter.ai/settings/keys");
// What OpenRouter keys begin with, as the key field's placeholder.
inline const QString kOpenRouterKeyPrefix = QStringLiteral("sk-or-v1-");

} // namespace AIProviderDisplay

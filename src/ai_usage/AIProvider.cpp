#include "ai_usage/AIProvider.h"

namespace AIProviders {

QList<AIProvider> allCases()
{
    return { AIProvider::claude, AIProvider::codex, AIProvider::openrouter, AIProvider::copilot, AIProvider::cursor,
        AIProvider::antigravity, AIProvider::grok };
}

QString toRaw(AIProvider provider)
{
    switch (provider) {
    case AIProvider::claude:
        return QStringLiteral("claude");
    case AIProvider::codex:
        return QStringLiteral("codex");
    case AIProvider::openrouter:
        return QStringLiteral("openrouter");
    case AIProvider::copilot:
        return QStringLiteral("copilot");
    case AIProvider::cursor:
        return QStringLiteral("cursor");
    case AIProvider::antigravity:
        return QStringLiteral("antigravity");
    case AIProvider::grok:
        return QStringLiteral("grok");
    }
    return {};
}

std::optional<AIProvider> fromRaw(const QString& raw)
{
    for (AIProvider p : allCases())
        if (toRaw(p) == raw)
            return p;
    return std::nullopt;
}

} // namespace AIProviders

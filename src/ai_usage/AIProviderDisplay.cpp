#include "ai_usage/AIProviderDisplay.h"

namespace AIProviderDisplay {

QString title(AIProvider provider)
{
    switch (provider) {
    case AIProvider::claude:
        return QStringLiteral("Claude");
    case AIProvider::codex:
        return QStringLiteral("Codex");
    case AIProvider::openrouter:
        return QStringLiteral("OpenRouter");
    case AIProvider::copilot:
        return QStringLiteral("Copilot");
    case AIProvider::cursor:
        return QStringLiteral("Cursor");
    case AIProvider::antigravity:
        return QStringLiteral("Antigravity");
    case AIProvider::grok:
        return QStringLiteral("Grok");
    }
    return {};
}

QString icon(AIProvider provider)
{
    switch (provider) {
    case AIProvider::claude:
        return QStringLiteral("sparkle");
    case AIProvider::codex:
        return QStringLiteral("circle.hexagongrid");
    case AIProvider::openrouter:
        return QStringLiteral("arrow.triangle.branch");
    case AIProvider::copilot:
        return QStringLiteral("person.crop.circle.badge.checkmark");
    case AIProvider::cursor:
        return QStringLiteral("cursorarrow.rays");
    case AIProvider::antigravity:
        return QStringLiteral("chevron.up");
    case AIProvider::grok:
        return QStringLiteral("circle.slash");
    }
    return {};
}

QList<Link> links(AIProvider provider)
{
    switch (provider) {
    case AIProvider::claude:
    case AIProvider::codex:
        return {};
    case AIProvider::openrouter:
        return { { QStringLiteral("Activity"), QStringLiteral("https://openrouter.ai/activity") } };
    case AIProvider::copilot:
        return { { QStringLiteral("Usage"), QStringLiteral("https://github.com/settings/copilot") },
            { QStringLiteral("Status"), QStringLiteral("https://www.githubstatus.com") } };
    case AIProvider::cursor:
        return { { QStringLiteral("Usage"), QStringLiteral("https://cursor.com/dashboard") } };
    case AIProvider::antigravity:
        return { { QStringLiteral("Usage"), QStringLiteral("https://antigravity.google") } };
    case AIProvider::grok:
        return { { QStringLiteral("Usage"), QStringLiteral("https://grok.com") } };
    }
    return {};
}

} // namespace AIProviderDisplay

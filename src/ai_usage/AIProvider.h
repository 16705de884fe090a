#pragma once

#include <QList>
#include <QString>
#include <optional>

// The AI providers of the usage tab, one card each, in the order their cards appear.
enum class AIProvider { claude, codex, openrouter, copilot, cursor, antigravity, grok };

namespace AIProviders {

QList<AIProvider> allCases();
QString toRaw(AIProvider provider);
// Exactly the seven raw values, case-sensitive.
std::optional<AIProvider> fromRaw(const QString& raw);

} // namespace AIProviders

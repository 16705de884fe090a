#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

// What OpenRouter's key endpoint tells about a key; amounts in US dollars.
struct OpenRouterKeyInfo {
    std::optional<QString> label;
    double usage = 0;
    std::optional<double> limit;
    std::optional<double> remaining;
    std::optional<double> daily;
    std::optional<double> weekly;
    std::optional<double> monthly;
    bool freeTier = false;

    bool operator==(const OpenRouterKeyInfo&) const = default;
};

namespace OpenRouterLogic {

// The key information in a reply's "data" object; nothing without a numeric "usage".
std::optional<OpenRouterKeyInfo> parse(const QJsonObject& reply);

} // namespace OpenRouterLogic

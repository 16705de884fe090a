/*
 * Turns the key endpoint's JSON reply into an OpenRouterKeyInfo. Only the "data" object and a
 * numeric "usage" in it are required; the other fields are read one by one, so one that is missing
 * or of the wrong type costs only itself.
 */
#include "ai_usage/OpenRouterLogic.h"

#include <QJsonValue>

namespace OpenRouterLogic {

namespace {

// Only a JSON number is an amount; numeric text is not.
std::optional<double> number(const QJsonValue& v)
{
    return v.isDouble() ? std::optional<double>(v.toDouble()) : std::nullopt;
}

} // namespace

std::optional<OpenRouterKeyInfo> parse(const QJsonObject& reply)
{
    const QJsonValue data = reply.value("data");
    if (!data.isObject())
        return std::nullopt;
    const QJsonObject d = data.toObject();
    const auto usage = number(d.value("usage"));
    if (!usage)
        return std::nullopt;
    OpenRouterKeyInfo info;
    info.usage = *usage;
    if (d.value("label").isString())
        info.label = d.value("label").toString();
    // A null or missing limit stays empty, which keeps it distinct from a limit of 0.
    info.limit = number(d.value("limit"));
    info.remaining = number(d.value("limit_remaining"));
    info.daily = number(d.value("usage_daily"));
    info.weekly = number(d.value("usage_weekly"));
    info.monthly = number(d.value("usage_monthly"));
    info.freeTier = d.value("is_free_tier").isBool() && d.value("is_free_tier").toBool();
    return info;
}

} // namespace OpenRouterLogic

#include "ai_usage/PriceList.h"

#include <QJsonValue>

namespace PriceList {

namespace {

std::optional<double> number(const QJsonValue& v)
{
    return v.isDouble() ? std::optional<double>(v.toDouble()) : std::nullopt;
}

} // namespace

QUrl feedURL()
{
    static const QUrl url(QStringLiteral(
        "https://raw.githubusercontent.com/BerriAI/litellm/main/model_prices_and_context_window.json"));
    return url;
}

std::optional<ModelRates> rates(const QString& model, const QJsonObject& list)
{
    const QString key = model.toLower();
    for (const QString& name : { key, QStringLiteral("openai/") + key, QStringLiteral("azure/") + key }) {
        const QJsonValue entry = list.value(name);
        if (!entry.isObject())
            continue;
        const QJsonObject o = entry.toObject();
        const auto input = number(o.value("input_cost_per_token"));
        const auto output = number(o.value("output_cost_per_token"));
        if (!input || !output)
            continue;
        return ModelRates { *input, number(o.value("cache_read_input_token_cost")).value_or(*input), *output };
    }
    return std::nullopt;
}

} // namespace PriceList

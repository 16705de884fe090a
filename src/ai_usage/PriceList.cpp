/*
 * Reduces the price list's JSON to a table of rates and looks models up in it. parse() walks the
 * top-level members once, counts them all and keeps those with both prices; rates() then tries a
 * model under up to three names.
 */
#include "ai_usage/PriceList.h"

#include <simdjson.h>
#include <string_view>

namespace PriceList {

namespace {

namespace dom = simdjson::dom;

// A JSON number (integers converted); text and anything else is no price.
std::optional<double> number(dom::object entry, std::string_view name)
{
    double value = 0;
    // get() returns an error code, nonzero for a missing name as well as for a wrong type.
    if (entry[name].get_double().get(value))
        return std::nullopt;
    return value;
}

} // namespace

QUrl feedURL()
{
    static const QUrl url(QStringLiteral(
        "https://raw.githubusercontent.com/BerriAI/litellm/main/model_prices_and_context_window.json"));
    return url;
}

std::optional<Table> parse(const QByteArray& json)
{
    // Parsed once per run, so the parser and its buffers go when this returns.
    dom::parser parser;
    dom::object list;
    if (parser.parse(json.constData(), size_t(json.size())).get_object().get(list))
        return std::nullopt;
    Table out;
    for (const dom::key_value_pair field : list) {
        // Counted before the checks below, so 0 means an empty object and not merely a list
        // without usable prices.
        ++out.entries;
        dom::object entry;
        if (field.value.get_object().get(entry))
            continue;
        const auto input = number(entry, "input_cost_per_token");
        const auto output = number(entry, "output_cost_per_token");
        if (!input || !output)
            continue;
        // The key is copied because its view points into the parser's buffers. Without a
        // cache-read price, cached input costs as much as other input.
        out.rates.insert(QString::fromUtf8(field.key.data(), qsizetype(field.key.size())),
            ModelRates { *input, number(entry, "cache_read_input_token_cost").value_or(*input), *output });
    }
    return out;
}

std::optional<ModelRates> rates(const QString& model, const Table& list)
{
    const QString key = model.toLower();
    // "GPT-X" is tried as "gpt-x", "openai/gpt-x" and "azure/gpt-x", and the first hit wins. The
    // list's own names are not lower-cased, so one with capitals is not found.
    for (const QString& name : { key, QStringLiteral("openai/") + key, QStringLiteral("azure/") + key }) {
        const auto found = list.rates.constFind(name);
        if (found != list.rates.constEnd())
            return *found;
    }
    return std::nullopt;
}

} // namespace PriceList

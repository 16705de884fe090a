#include "ai_usage/ClaudePricing.h"

namespace ClaudePricing {

namespace {

constexpr Rates rowRates(double input, double read, double output)
{
    return Rates { input, input * 1.25, input * 2, read, output };
}

} // namespace

std::optional<Rates> rates(const QString& model, qint64 promptTokens)
{
    QString id = model.toLower();
    id.replace(QLatin1Char('.'), QLatin1Char('-'));
    const auto has = [&id](const char* part) { return id.contains(QLatin1String(part)); };

    // More specific version strings stand above the family words they contain.
    if (has("fable-5-1") || has("mythos-5-1"))
        return rowRates(10, 0.25, 50);
    if (has("fable-5") || has("mythos-5"))
        return rowRates(10, 1, 50);
    if (has("opus-5-5"))
        return rowRates(4, 0.2, 20);
    if (has("opus-4-1") || has("opus-4-2") || id.endsWith(QLatin1String("opus-4")))
        return rowRates(15, 1.5, 75);
    if (has("opus"))
        return rowRates(5, 0.5, 25);
    if (has("sonnet-5-5"))
        return rowRates(2, 0.1, 10);
    if (has("sonnet-5"))
        return rowRates(2, 0.2, 10);
    if (has("sonnet"))
        return rowRates(3, 0.3, 15);
    if (has("haiku-5"))
        return promptTokens <= 100000 ? rowRates(0.1, 0.01, 0.5) : rowRates(0.5, 0.05, 2.5);
    if (has("haiku-4-5"))
        return rowRates(1, 0.1, 5);
    if (has("haiku"))
        return rowRates(0.8, 0.08, 4);
    return std::nullopt;
}

} // namespace ClaudePricing

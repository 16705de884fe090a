#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

// List prices of Claude models, compiled in, in US dollars per million tokens.
namespace ClaudePricing {

struct Rates {
    double input = 0;
    double write5m = 0;
    double write1h = 0;
    double read = 0;
    double output = 0;

    bool operator==(const Rates&) const = default;
};

// The rates of the model named as in a log line's message "model"; nothing for a model the table
// does not know. promptTokens (fresh input + cache writes + cache reads) only matters for the
// smallest family, whose price doubles on long prompts.
std::optional<Rates> rates(const QString& model, qint64 promptTokens);

} // namespace ClaudePricing

#pragma once

#include <QString>
#include <optional>

namespace MinutesField {

// The whole decimal number the custom-minutes field holds (an optional leading "+" or "-");
// none for anything else, and for a number beyond 64 bits.
std::optional<qint64> parse(const QString& text);

} // namespace MinutesField

#pragma once

#include <QStringView>
#include <optional>

namespace DecimalText {

// The number a whole text spells ("12", "-3.5", "1e3", an optional leading "+"), or none when
// the text is anything else. Infinities and NaN count as no number.
std::optional<double> read(QStringView text);

// read(), with 0 for anything that is no finite number.
double readOrZero(QStringView text);

} // namespace DecimalText

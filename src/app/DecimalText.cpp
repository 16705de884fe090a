#include "app/DecimalText.h"

#include <charconv>
#include <cmath>

namespace DecimalText {

std::optional<double> read(QStringView text)
{
    if (text.startsWith(u'+'))
        text = text.mid(1);
    // Only digits, sign, point and exponent: no spaces, words ("inf", "nan") or hex.
    const QByteArray bytes = text.toLatin1();
    for (char c : bytes) {
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == 'e' || c == 'E' || c == '+'))
            return std::nullopt;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(bytes.constData(), bytes.constData() + bytes.size(), value);
    if (error != std::errc() || end != bytes.constData() + bytes.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

double readOrZero(QStringView text)
{
    return read(text).value_or(0.0);
}

} // namespace DecimalText

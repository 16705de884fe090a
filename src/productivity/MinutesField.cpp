#include "productivity/MinutesField.h"

#include <charconv>

namespace MinutesField {

std::optional<qint64> parse(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    // from_chars takes a "-" but not a "+"; "+-5" and a lone "+" stay invalid.
    if (bytes.startsWith('+') && bytes.size() > 1 && bytes.at(1) != '-')
        bytes.remove(0, 1);
    qint64 value = 0;
    const char* end = bytes.constData() + bytes.size();
    const auto [ptr, ec] = std::from_chars(bytes.constData(), end, value);
    if (ec != std::errc() || ptr != end || bytes.isEmpty())
        return std::nullopt;
    return value;
}

} // namespace MinutesField

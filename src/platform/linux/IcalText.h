#pragma once

#include <QString>
#include <optional>

namespace platform::Ical {

// A text as libical hands it out: UTF-8, null when absent.
inline QString textOf(const char* s)
{
    return s ? QString::fromUtf8(s) : QString();
}

inline std::optional<QString> optionalTextOf(const char* s)
{
    if (!s)
        return std::nullopt;
    return QString::fromUtf8(s);
}

} // namespace platform::Ical

#pragma once

#include <QtGlobal>
#include <optional>
#include <string_view>

// Strict ISO 8601 internet date-times as coding assistants write them in their logs:
// "2026-03-14T09:30:00Z", "2026-03-14T09:30:00.123Z", "2026-03-14T11:30:00+02:00".
namespace InternetDateTime {

// Milliseconds since 1970 UTC of exactly one date-time filling text: a "T" between date and
// time, an optional fraction (digits past milliseconds are dropped) and "Z" or ±hh:mm.
std::optional<qint64> parse(std::string_view text);

} // namespace InternetDateTime
